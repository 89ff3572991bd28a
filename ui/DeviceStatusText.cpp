#include "ui/DeviceStatusText.h"

#include <array>

std::string deviceStatusText(std::int32_t status) {
    static const std::array<const char*, 5> texts = {
        "Ok", "PIN not set", "PIN blocked", "Not supported", "Unknown error",
    };
    if (status < 0 || static_cast<std::size_t>(status) >= texts.size()) return std::string();
    return texts[static_cast<std::size_t>(status)];
}
