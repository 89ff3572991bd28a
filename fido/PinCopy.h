#pragma once
// The NUL-terminated copy of a PIN that libfido2's calls get. It lives in a
// SecureString, which overwrites it when the copy goes away.
#include <cstddef>
#include <string>
#include <string_view>

#include "secret/SecureString.h"

namespace Fido {

// The longest PIN CTAP2 lets a key be given, in bytes.
constexpr std::size_t kMaxPinLength = 63;

class PinCopy {
public:
    // A PIN with a NUL byte in it would reach the key cut short at that byte
    // and cost an attempt for a PIN nobody typed; it is refused as libfido2
    // refuses an invalid PIN, without a word sent to the key.
    // A PIN longer than CTAP2's 63 bytes can never be the key's, yet the key
    // would compare its hash and count a failed attempt. It is answered as a
    // wrong PIN (Fido::PinInvalidException), without a word sent to the key,
    // so the attempts left stay as they were.
    PinCopy(std::string_view pin, const std::string& operation);
    PinCopy(const PinCopy&) = delete;
    PinCopy& operator=(const PinCopy&) = delete;

    const char* c_str() const { return text.c_str(); }

private:
    SecureString text;
};

}  // namespace Fido
