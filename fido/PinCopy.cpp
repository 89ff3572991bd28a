#include "fido/PinCopy.h"

#include <fido.h>

#include "fido/Exception.h"

namespace Fido {

PinCopy::PinCopy(std::string_view pin, const std::string& operation) {
    if (pin.find('\0') != std::string_view::npos) throwError(operation, FIDO_ERR_INVALID_ARGUMENT);
    if (pin.size() > kMaxPinLength) throwError(operation, FIDO_ERR_PIN_INVALID);
    text = SecureString(pin);
}

}  // namespace Fido
