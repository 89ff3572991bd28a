#pragma once
// The NUL-terminated copy of a PIN that libfido2's calls get, in Unicode
// Normalization Form C as CTAP 2.1 sends a PIN (an ASCII PIN is unchanged). It
// lives in a SecureString, which overwrites it when the copy goes away.
#include <cstddef>
#include <string>
#include <string_view>

#include "fido/PinRules.h"
#include "secret/SecureString.h"

namespace Fido {

// The longest PIN CTAP2 lets a key be given, in bytes.
constexpr std::size_t kMaxPinLength = 63;

class PinCopy {
public:
    // The copy of a PIN typed to unlock a key. A PIN that can never be the
    // key's is answered as a wrong PIN (Fido::PinInvalidException) without a
    // word sent to the key, so the attempts left stay as they were: one longer
    // than CTAP2's 63 bytes, or one of fewer than 4 code points (the key would
    // compare its hash and count a failed attempt). A PIN with a NUL byte in it
    // would reach the key cut short at that byte and cost an attempt for a PIN
    // nobody typed; it is refused as libfido2 refuses an invalid PIN
    // (FIDO_ERR_INVALID_ARGUMENT). A PIN that is not UTF-8, which no CTAP 2.1
    // key was given, goes as typed, judged by its bytes.
    PinCopy(std::string_view pin, const std::string& operation);
    PinCopy(const PinCopy&) = delete;
    PinCopy& operator=(const PinCopy&) = delete;

    // The copy of a new PIN for a key with these limits; throws
    // Fido::PinRuleException, without a word sent, when it breaks a rule.
    static PinCopy newPin(std::string_view pin, const PinLimits& limits);

    const char* c_str() const { return text.c_str(); }

private:
    explicit PinCopy(SecureString normalised) : text(std::move(normalised)) {}

    SecureString text;
};

}  // namespace Fido
