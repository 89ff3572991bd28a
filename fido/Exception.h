#pragma once
// Every failure of the device layer is one of these exceptions.
#include <cstdint>
#include <exception>
#include <string>

#include "fido/PinRules.h"

namespace Fido {

class Exception : public std::exception {
public:
    Exception(const std::string& operation, const std::string& error);
    const char* what() const noexcept override { return message.c_str(); }

protected:
    explicit Exception(std::string text) : message(std::move(text)) {}

private:
    std::string message;
};

// A failure of the vendor HID channel itself: the request did not go out or
// no whole answer came back.
class HidException : public Exception {
public:
    explicit HidException(const std::string& error);
};

// The key answered a request of the vendor channel, with an ISO 7816 status
// word other than 0x9000: it refused, and asking again will not change that.
// The message is "hidapi error: " and the word in decimal ("hidapi error:
// 27266" for 6A82), as the channel's failures read.
class StatusWordException : public Exception {
public:
    explicit StatusWordException(std::uint16_t statusWord);
    std::uint16_t statusWord() const noexcept { return word; }

private:
    std::uint16_t word;
};

// The libfido2 outcomes that the dialogue answers in its own way.
class PinNotSetException : public Exception {
    using Exception::Exception;
};
class PinInvalidException : public Exception {
    using Exception::Exception;
};
class PinBlockedException : public Exception {
    using Exception::Exception;
};
class AuthBlockedException : public Exception {
    using Exception::Exception;
};
class UserActionTimeoutException : public Exception {
    using Exception::Exception;
};
// The key refused a new PIN by its own policy (FIDO_ERR_PIN_POLICY_VIOLATION),
// or, while it demands a PIN change, any use of the old one.
class PinPolicyViolationException : public Exception {
    using Exception::Exception;
};
// The key refused the operation in its present state (FIDO_ERR_NOT_ALLOWED):
// for a reset, the time after power-up in which it takes one has passed.
class NotAllowedException : public Exception {
    using Exception::Exception;
};

// The key answered that it does not know the command it was sent
// (FIDO_ERR_INVALID_COMMAND): nothing of it was done.
class InvalidCommandException : public Exception {
    using Exception::Exception;
};

// The fingerprint sensor has no room for another fingerprint
// (FIDO_ERR_FP_DATABASE_FULL).
class FingerprintDatabaseFullException : public Exception {
    using Exception::Exception;
};

// The key holds no credential of the kind asked for (FIDO_ERR_NO_CREDENTIALS):
// for a deletion, none with that ID.
class NoCredentialsException : public Exception {
    using Exception::Exception;
};

// The key answered with a CTAP status that has no exception of its own
// above (FIDO_ERR_PIN_AUTH_INVALID, FIDO_ERR_OPERATION_DENIED, ...): it
// refused, and the status says why.
class KeyRefusalException : public Exception {
public:
    KeyRefusalException(const std::string& operation, const std::string& error, int status)
        : Exception(operation, error), code(status) {}
    int status() const noexcept { return code; }

private:
    int code;
};

// The key could not be opened for the operation (fido_dev_open_with_info
// failed): nothing of the operation was sent to it.
class NotOpenedException : public Exception {
    using Exception::Exception;
};
// A request went out, or may have, and no answer came back: the key went away,
// the transport failed, the answer was not the protocol's or did not come in
// time (FIDO_ERR_TX, FIDO_ERR_RX, FIDO_ERR_RX_NOT_CBOR,
// FIDO_ERR_RX_INVALID_CBOR, FIDO_ERR_INTERNAL). A change the request asked for
// may have happened on the key.
class NoAnswerException : public Exception {
    using Exception::Exception;
};

// A new PIN that breaks one of the rules of fido/PinRules.h; nothing was sent
// to the key. The message names the rule and its numbers, never the PIN.
class PinRuleException : public Exception {
public:
    explicit PinRuleException(const PinRuleBreak& broken);
    const PinRuleBreak& broken() const noexcept { return rule; }

private:
    PinRuleBreak rule;
};

// Throws the exception that matches a non-zero libfido2 result code; the
// message is the operation's name, ": " and the code's FIDO_ERR_* name.
[[noreturn]] void throwError(const std::string& operation, int code);

}  // namespace Fido
