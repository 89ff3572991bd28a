#pragma once
// The NUL-terminated copy of a PIN that libfido2's calls get. It lives in a
// SecureString, which overwrites it when the copy goes away.
#include <string>
#include <string_view>

#include "secret/SecureString.h"

namespace Fido {

class PinCopy {
public:
    // A PIN with a NUL byte in it would reach the key cut short at that byte
    // and cost an attempt for a PIN nobody typed; it is refused as libfido2
    // refuses an invalid PIN, without a word sent to the key.
    PinCopy(std::string_view pin, const std::string& operation);
    PinCopy(const PinCopy&) = delete;
    PinCopy& operator=(const PinCopy&) = delete;

    const char* c_str() const { return text.c_str(); }

private:
    SecureString text;
};

}  // namespace Fido
