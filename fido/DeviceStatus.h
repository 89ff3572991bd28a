#pragma once
// The result of checking a key before its PIN is asked.
#include <cstdint>

enum DeviceStatus : std::int32_t {
    Ok = 0,
    PinNotSet = 1,
    PinBlocked = 2,
    NotSupported = 3,
    UnknownError = 4,
};
