#include "fido/Exception.h"

#include <fido.h>

namespace Fido {

Exception::Exception(const std::string& operation, const std::string& error) : message(operation + ": " + error) {}

HidException::HidException(const std::string& error) : Exception("hidapi error: " + error) {}

StatusWordException::StatusWordException(std::uint16_t statusWord)
    : Exception("hidapi error: " + std::to_string(statusWord)), word(statusWord) {}

namespace {
std::string ruleText(const PinRuleBreak& broken) {
    switch (broken.rule) {
        case PinRuleBreak::Rule::NotUtf8: return "not UTF-8";
        case PinRuleBreak::Rule::ContainsNul: return "holds a NUL byte";
        case PinRuleBreak::Rule::TooFewCodePoints:
            return std::to_string(broken.found) + " code points, at least " + std::to_string(broken.limit);
        case PinRuleBreak::Rule::TooManyBytes:
            return std::to_string(broken.found) + " bytes, at most " + std::to_string(broken.limit);
        case PinRuleBreak::Rule::TooManyCodePoints:
            return std::to_string(broken.found) + " code points, at most " + std::to_string(broken.limit);
    }
    return "unknown rule";
}
}  // namespace

PinRuleException::PinRuleException(const PinRuleBreak& broken) : Exception("new PIN", ruleText(broken)), rule(broken) {}

void throwError(const std::string& operation, int code) {
    const std::string name = fido_strerr(code);
    switch (code) {
        case FIDO_ERR_USER_ACTION_TIMEOUT:
        case FIDO_ERR_ACTION_TIMEOUT: throw UserActionTimeoutException(operation, name);
        case FIDO_ERR_PIN_POLICY_VIOLATION: throw PinPolicyViolationException(operation, name);
        case FIDO_ERR_NOT_ALLOWED: throw NotAllowedException(operation, name);
        case FIDO_ERR_PIN_INVALID: throw PinInvalidException(operation, name);
        case FIDO_ERR_PIN_BLOCKED: throw PinBlockedException(operation, name);
        case FIDO_ERR_PIN_AUTH_BLOCKED: throw AuthBlockedException(operation, name);
        case FIDO_ERR_PIN_NOT_SET: throw PinNotSetException(operation, name);
        case FIDO_ERR_FP_DATABASE_FULL: throw FingerprintDatabaseFullException(operation, name);
        case FIDO_ERR_NO_CREDENTIALS: throw NoCredentialsException(operation, name);
        case FIDO_ERR_TX:
        case FIDO_ERR_RX:
        case FIDO_ERR_RX_NOT_CBOR:
        case FIDO_ERR_RX_INVALID_CBOR:
        case FIDO_ERR_INTERNAL: throw NoAnswerException(operation, name);
        default:
            // A CTAP status byte: the key's own answer. Below 0: libfido2's.
            if (code > 0 && code <= 0xFF) throw KeyRefusalException(operation, name, code);
            throw Exception(operation, name);
    }
}

}  // namespace Fido
