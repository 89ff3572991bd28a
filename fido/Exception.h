#pragma once
// Every failure of the device layer is one of these exceptions.
#include <cstdint>
#include <exception>
#include <string>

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

// A failure of the vendor HID channel or a status word other than 0x9000.
class HidException : public Exception {
public:
    explicit HidException(const std::string& error);
    explicit HidException(std::uint16_t statusWord);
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

// Throws the exception that matches a non-zero libfido2 result code; the
// message is the operation's name, ": " and the code's FIDO_ERR_* name.
[[noreturn]] void throwError(const std::string& operation, int code);

}  // namespace Fido
