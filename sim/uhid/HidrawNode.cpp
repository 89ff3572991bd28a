#include "sim/uhid/HidrawNode.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace sim::uhid {

std::optional<std::string> findHidrawNode(const std::string& phys) {
    namespace fs = std::filesystem;
    const std::string wanted = "HID_PHYS=" + phys;
    std::error_code error;
    for (fs::directory_iterator it("/sys/class/hidraw", error), end; !error && it != end; it.increment(error)) {
        std::ifstream uevent(it->path() / "device" / "uevent");
        for (std::string line; std::getline(uevent, line);) {
            if (line != wanted) continue;
            const std::string node = "/dev/" + it->path().filename().string();
            if (::access(node.c_str(), R_OK | W_OK) == 0) return node;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace sim::uhid
