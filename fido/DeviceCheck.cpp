// Whether a key can be used, and how many PIN attempts it has left.
#include <cstdint>

#include <fido.h>

#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"

namespace {

// Credential management needs firmware 6 or later.
constexpr std::uint64_t minFirmwareVersion = 6;

}  // namespace

namespace Fido {

DeviceStatus Device::checkStatus() const {
    if (firmwareVersion < minFirmwareVersion) return NotSupported;

    bool hasPin = false;
    try {
        OpenKey key(handle.get());
        hasPin = fido_dev_has_pin(handle.get());
    } catch (const Exception&) {
        return UnknownError;
    }
    if (!hasPin) return PinNotSet;

    try {
        return getRetryCount() == 0 ? PinBlocked : Ok;
    } catch (const Exception&) {
        return UnknownError;
    }
}

std::int32_t Device::getRetryCount() const {
    OpenKey key(handle.get());
    int retries = 0;
    const int r = fido_dev_get_retry_count(handle.get(), &retries);
    key.close();
    if (r != FIDO_OK) throwError("fido_dev_get_retry_count", r);
    return retries;
}

}  // namespace Fido
