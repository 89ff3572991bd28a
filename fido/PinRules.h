#pragma once
// What a PIN must be. A PIN is Unicode text sent as UTF-8 in Normalization
// Form C (CTAP 2.1): at least 4 code points, or the key's own minimum where it
// asks for more, and at most 63 bytes, or the key's own maximum where it has
// a smaller one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Fido {

// The fewest code points any key takes for a PIN.
constexpr std::size_t kMinPinCodePoints = 4;

// The bounds a new PIN must keep for one key.
struct PinLimits {
    std::size_t minCodePoints = kMinPinCodePoints;  // max(4, the key's minimum)
    std::size_t maxBytes = 63;                      // after normalisation
    std::optional<std::size_t> maxCodePoints;       // the key's maximum, where libfido2 tells it
};

// The rule a new PIN breaks, with the numbers for the message: how many the
// PIN has (`found`) against the rule's bound (`limit`), counted as the rule
// counts (code points, or bytes for TooManyBytes). For NotUtf8 and ContainsNul
// both are 0.
struct PinRuleBreak {
    enum class Rule : std::uint8_t { NotUtf8, ContainsNul, TooFewCodePoints, TooManyBytes, TooManyCodePoints };
    Rule rule = Rule::NotUtf8;
    std::size_t found = 0;
    std::size_t limit = 0;

    bool operator==(const PinRuleBreak& other) const {
        return rule == other.rule && found == other.found && limit == other.limit;
    }
};

// The first rule a new PIN breaks, none when it keeps them all. The PIN is
// judged as it will be sent: in Normalization Form C.
std::optional<PinRuleBreak> checkNewPin(std::string_view pin, const PinLimits& limits);

}  // namespace Fido
