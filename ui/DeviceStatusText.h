#pragma once
// The text shown for a key's DeviceStatus.
#include <cstdint>
#include <string>

// "Ok", "PIN not set", "PIN blocked", "Not supported", "Unknown error" for the
// values 0 to 4; the empty text for any other value.
std::string deviceStatusText(std::int32_t status);
