#include "platform/linux/HidNodes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace platform {

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of KEY= in a uevent file, one KEY=value a line.
std::string ueventField(const std::string& uevent, std::string_view key) {
    std::size_t start = 0;
    while (start < uevent.size()) {
        const std::size_t end = std::min(uevent.find('\n', start), uevent.size());
        const std::string_view line(uevent.data() + start, end - start);
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
        start = end + 1;
    }
    return {};
}

constexpr std::uint32_t fidoUsagePage = 0xF1D0;

std::string withoutLineEnd(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

namespace hidraw {

NodeAccess accessFailure(int error) {
    const bool denied = error == EACCES || error == EPERM;
    // The program sets no locale, so the text is the C locale's English one.
    return {denied ? NodeAccess::Result::Denied : NodeAccess::Result::Failed, std::strerror(error)};
}

// libfido2's reading (HID 1.11, 6.2.2), which the kernel's parser shares in
// part: every item is a short one, a prefix byte (tag, type, size) and 0, 1
// or 2 bytes of data, little-endian. A tag of 15 (0xF0 to 0xFF, the long
// items among them) and a size of 4 bytes make libfido2 refuse the whole
// descriptor, and so does an item that runs past its end. The last Usage Page
// (global item, tag 0) counts.
std::optional<std::uint32_t> usagePage(std::string_view descriptor) {
    std::optional<std::uint32_t> page;
    std::size_t i = 0;
    while (i < descriptor.size()) {
        const auto prefix = static_cast<unsigned char>(descriptor[i]);
        const std::size_t size = prefix & 0x03;
        if ((prefix & 0xF0) == 0xF0 || size == 3 || i + 1 + size > descriptor.size()) return std::nullopt;
        if ((prefix & 0xFC) == 0x04) {
            std::uint32_t value = 0;
            for (std::size_t k = 0; k < size; ++k)
                value |= static_cast<std::uint32_t>(static_cast<unsigned char>(descriptor[i + 1 + k])) << (8 * k);
            page = value;
        }
        i += 1 + size;
    }
    return page;
}

}  // namespace hidraw

// access(2) answers for the file's mode bits and ACLs without touching the
// device. Only when it allows both does the node get opened, and closed at
// once, for what it cannot see: a security module's refusal, or a node whose
// device has gone. Nothing is written to the device.
NodeAccess nodeAccess(const char* path) {
    if (access(path, R_OK | W_OK) != 0) return hidraw::accessFailure(errno);
    const int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return hidraw::accessFailure(errno);
    close(fd);
    return {};
}

// Another open file of the node holds the lock if flock(2) cannot take it at
// once. Taken, it is released at once with the file.
NodeLock nodeLock(const char* path) {
    const int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return NodeLock::Unknown;
    NodeLock lock = NodeLock::Free;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) lock = errno == EWOULDBLOCK ? NodeLock::Held : NodeLock::Unknown;
    close(fd);
    return lock;
}

std::vector<FidoNode> fidoNodes() { return hidraw::fidoNodesIn("/sys"); }

// Everything is read from sysfs, which every user may read: the HID device's
// uevent (HID_ID, HID_NAME) and report descriptor, and the product string of
// its USB device, two levels up (interface, then device), where there is one.
std::vector<FidoNode> hidraw::fidoNodesIn(const std::filesystem::path& sysfs) {
    namespace fs = std::filesystem;
    std::vector<FidoNode> nodes;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(sysfs / "class" / "hidraw", error)) {
        const fs::path hid = fs::canonical(entry.path() / "device", error);
        if (error) continue;
        if (usagePage(readFile(hid / "report_descriptor")) != fidoUsagePage) continue;
        const std::string uevent = readFile(hid / "uevent");
        // HID_ID=BBBB:VVVVVVVV:PPPPPPPP, hexadecimal bus, vendor and product.
        const std::string id = ueventField(uevent, "HID_ID");
        const std::size_t colon = id.find(':');
        if (colon == std::string::npos) continue;
        FidoNode node;
        node.path = "/dev/" + entry.path().filename().string();
        char* end = nullptr;
        node.vendorId = static_cast<std::uint16_t>(std::strtoul(id.c_str() + colon + 1, &end, 16));
        if (*end == ':' && end[1] != '\0')
            node.productId = static_cast<std::uint16_t>(std::strtoul(end + 1, nullptr, 16));
        node.product = withoutLineEnd(readFile(hid.parent_path().parent_path() / "product"));
        if (node.product.empty()) node.product = ueventField(uevent, "HID_NAME");
        nodes.push_back(std::move(node));
    }
    std::sort(nodes.begin(), nodes.end(), [](const FidoNode& a, const FidoNode& b) { return a.path < b.path; });
    return nodes;
}

}  // namespace platform
