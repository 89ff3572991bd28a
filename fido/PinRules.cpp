/*
 * Judges a new PIN against one key's limits and returns at the first broken rule, so the order of
 * the tests decides which one is reported.
 */
#include "fido/PinRules.h"

#include "secret/NfcText.h"

namespace Fido {

std::optional<PinRuleBreak> checkNewPin(std::string_view pin, const PinLimits& limits) {
    using Rule = PinRuleBreak::Rule;
    if (pin.find('\0') != std::string_view::npos) return PinRuleBreak{Rule::ContainsNul, 0, 0};
    const std::optional<NfcText> nfc = toNfc(pin);
    if (!nfc) return PinRuleBreak{Rule::NotUtf8, 0, 0};
    if (nfc->codePoints < limits.minCodePoints)
        return PinRuleBreak{Rule::TooFewCodePoints, nfc->codePoints, limits.minCodePoints};
    // Bytes are counted after normalisation: 22 three-byte characters pass a minimum of 4 but make
    // 66 bytes, over 63.
    if (nfc->text.size() > limits.maxBytes) return PinRuleBreak{Rule::TooManyBytes, nfc->text.size(), limits.maxBytes};
    if (limits.maxCodePoints && nfc->codePoints > *limits.maxCodePoints)
        return PinRuleBreak{Rule::TooManyCodePoints, nfc->codePoints, *limits.maxCodePoints};
    return std::nullopt;
}

}  // namespace Fido
