// Whether a key can be used, and how many PIN attempts it has left.
#include <cstdint>
#include <string>

#include <fido.h>

#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"

namespace {

// Credential management needs firmware 6 or later.
constexpr std::uint64_t minFirmwareVersion = 6;

}  // namespace

namespace Fido {

DeviceStatus Device::checkStatus() const { return readState().status; }

DeviceState Device::readState() const {
    DeviceState state;
    if (firmwareVersion < minFirmwareVersion) {
        state.status = NotSupported;
        return state;
    }

    // The opening reads authenticatorGetInfo; without an answer it fails
    // (no fallback to U2F), so the PIN's presence is that answer's clientPin.
    bool hasPin = false;
    try {
        OpenKey key(handle.get());
        hasPin = fido_dev_has_pin(handle.get());
    } catch (const Exception& e) {
        state.failure = e.what();
        return state;
    }
    if (!hasPin) {
        state.status = PinNotSet;
        return state;
    }

    try {
        const std::int32_t retries = getRetryCount();
        state.pinRetries = retries;
        state.status = retries == 0 ? PinBlocked : Ok;
    } catch (const Exception& e) {
        state.failure = e.what();
    }
    return state;
}

DeviceState Device::stateOfOpenKey() const {
    DeviceState state;
    if (firmwareVersion < minFirmwareVersion) {
        state.status = NotSupported;
        return state;
    }
    if (!pinSet.value_or(false)) {
        state.status = PinNotSet;
        return state;
    }
    int retries = 0;
    const int r = fido_dev_get_retry_count(handle.get(), &retries);
    if (r != FIDO_OK) {
        state.failure = std::string("fido_dev_get_retry_count: ") + fido_strerr(r);
        return state;
    }
    state.pinRetries = retries;
    state.status = retries == 0 ? PinBlocked : Ok;
    return state;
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
