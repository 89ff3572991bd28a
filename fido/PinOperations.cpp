// Setting and changing a key's PIN, and resetting the key.
#include <algorithm>
#include <cstddef>

#include <fido.h>

#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/PinCopy.h"

namespace Fido {

PinLimits Device::newPinLimits() const {
    PinLimits limits;
    limits.minCodePoints = std::max<std::size_t>(kMinPinCodePoints, minPinLength);
    limits.maxBytes = kMaxPinLength;
    if (maxPinLength) limits.maxCodePoints = static_cast<std::size_t>(*maxPinLength);
    return limits;
}

void Device::setPin(std::string_view newPin) const {
    // Released in reverse order on every way out: the key is closed, then
    // the PIN's copy is overwritten.
    const PinCopy copy = PinCopy::newPin(newPin, newPinLimits());
    OpenKey key(handle.get());
    const int r = fido_dev_set_pin(handle.get(), copy.c_str(), nullptr);
    key.close();
    if (r != FIDO_OK) throwError("fido_dev_set_pin", r);
}

void Device::changePin(std::string_view oldPin, std::string_view newPin) const {
    const PinCopy fresh = PinCopy::newPin(newPin, newPinLimits());
    const PinCopy old(oldPin, "fido_dev_set_pin");
    OpenKey key(handle.get());
    const int r = fido_dev_set_pin(handle.get(), fresh.c_str(), old.c_str());
    key.close();
    if (r != FIDO_OK) throwError("fido_dev_set_pin", r);
}

void Device::reset() const {
    OpenKey key(handle.get());
    const int r = fido_dev_reset(handle.get());
    key.close();
    if (r != FIDO_OK) throwError("fido_dev_reset", r);
}

}  // namespace Fido
