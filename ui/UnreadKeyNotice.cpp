#include "ui/UnreadKeyNotice.h"

#include "ui/HexDigits.h"
#include "ui/OutsideText.h"
#include "ui/UnopenedKeyNotice.h"

namespace {

// An ISO 7816 status word as it is written: four upper-case hex digits.
std::string statusWordHex(std::uint16_t word) {
    std::string text;
    appendHexByte(text, static_cast<unsigned char>(word >> 8));
    appendHexByte(text, static_cast<unsigned char>(word & 0xFF));
    return text;
}

}  // namespace

UnreadKeyFacts unreadKeyFacts(const std::optional<std::uint16_t>& refusedStatusWord, const std::string& failure) {
    if (refusedStatusWord) {
        // It answered, with a refusal: plugging it in again will not change it.
        return {"refused the serial-number request (status word " + statusWordHex(*refusedStatusWord) + ")",
                "plugging it in again will not help: its firmware does not give the serial number"};
    }
    return {"it did not answer while it was read (" + failure + ")", plugInAgainRemedy};
}

std::string stoppedKeyListLine(const std::string& node, const std::string& product,
                               const std::optional<std::uint16_t>& refusedStatusWord, const std::string& failure) {
    const UnreadKeyFacts facts = unreadKeyFacts(refusedStatusWord, failure);
    std::string line = "kelvoro-credman: KelvoroMFA key " + outsideText(node);
    if (!product.empty()) line += " (" + outsideText(product) + ")";
    line += " stopped the key list: " + outsideText(facts.reason) + "; " + outsideText(facts.remedy) + ". ";
    // Such a key stops every listing until it is unplugged.
    if (refusedStatusWord) line += "Unplug it to use the other keys here; ";
    return line + "kelvoro-credman --list-keys lists every key with its state.";
}
