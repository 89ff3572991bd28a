#include "fido/Exception.h"

#include <fido.h>

namespace Fido {

Exception::Exception(const std::string& operation, const std::string& error) : message(operation + ": " + error) {}

HidException::HidException(const std::string& error) : Exception("hidapi error: " + error) {}

StatusWordException::StatusWordException(std::uint16_t statusWord)
    : Exception("hidapi error: " + std::to_string(statusWord)), word(statusWord) {}

void throwError(const std::string& operation, int code) {
    const std::string name = fido_strerr(code);
    switch (code) {
        case FIDO_ERR_USER_ACTION_TIMEOUT: throw UserActionTimeoutException(operation, name);
        case FIDO_ERR_PIN_INVALID: throw PinInvalidException(operation, name);
        case FIDO_ERR_PIN_BLOCKED: throw PinBlockedException(operation, name);
        case FIDO_ERR_PIN_AUTH_BLOCKED: throw AuthBlockedException(operation, name);
        case FIDO_ERR_PIN_NOT_SET: throw PinNotSetException(operation, name);
        default: throw Exception(operation, name);
    }
}

}  // namespace Fido
