#include "fido/PinCopy.h"

#include <fido.h>

#include <optional>

#include "fido/Exception.h"
#include "secret/NfcText.h"

namespace Fido {

PinCopy::PinCopy(std::string_view pin, const std::string& operation) {
    if (pin.find('\0') != std::string_view::npos) throwError(operation, FIDO_ERR_INVALID_ARGUMENT);
    std::optional<NfcText> nfc = toNfc(pin);
    // Not UTF-8: every code point takes at least a byte, so fewer than 4
    // bytes are fewer than 4 code points.
    const std::size_t codePoints = nfc ? nfc->codePoints : pin.size();
    const std::size_t bytes = nfc ? nfc->text.size() : pin.size();
    if (codePoints < kMinPinCodePoints || bytes > kMaxPinLength) throwError(operation, FIDO_ERR_PIN_INVALID);
    text = nfc ? std::move(nfc->text) : SecureString(pin);
}

PinCopy PinCopy::newPin(std::string_view pin, const PinLimits& limits) {
    if (const auto broken = checkNewPin(pin, limits)) throw PinRuleException(*broken);
    std::optional<NfcText> nfc = toNfc(pin);
    // checkNewPin refuses what is not UTF-8, so the PIN has its NFC form.
    if (!nfc) throw PinRuleException(PinRuleBreak{PinRuleBreak::Rule::NotUtf8, 0, 0});
    return PinCopy(std::move(nfc->text));
}

}  // namespace Fido
