#include "commands/settings/SetMinPinLength.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/settings/SettingChange.h"
#include "fido/PinCopy.h"
#include "fido/PinRules.h"
#include "ui/OutsideText.h"

namespace {

std::string sitesText(const std::vector<std::string>& rpIds) {
    std::string text;
    for (const std::string& id : rpIds) {
        if (!text.empty()) text += ", ";
        text += outsideText(id);
    }
    return text;
}

}  // namespace

int setMinPinLength(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const ChangeWords words{"The minimum PIN length is unchanged.",
                            "the minimum PIN length may have been changed: kelvoro-credman --list-keys shows it."};
    const SettingKey key = settingKey(chosen, chosen.device().minPinLengthSettable, "setMinPINLength", words, err);
    if (key.device == nullptr) return key.refused;
    const Fido::Device& device = *key.device;
    const std::string name = "KelvoroMFA key " + key.serial;
    const std::size_t wanted = request.minPinLength;
    const std::size_t current = std::max<std::size_t>(Fido::kMinPinCodePoints, device.minPinLength);
    const std::vector<std::string>& rpIds = request.minPinLengthRpIds;

    // What CTAP and the key forbid, refused before the key is asked.
    if (wanted < current) {
        return reportUnchanged(name + " has a minimum PIN length of " + std::to_string(current) +
                                   ", and a key never lowers it: only a reset does (kelvoro-credman --reset), "
                                   "and it deletes every credential on the key.",
                               words, err);
    }
    const std::size_t longest = device.maxPinLength ? *device.maxPinLength : Fido::kMaxPinLength;
    if (wanted > longest) {
        return reportUnchanged(name + " takes PINs of at most " + std::to_string(longest) +
                                   (device.maxPinLength ? " characters" : " bytes") + ", so no minimum above that.",
                               words, err);
    }
    if (!rpIds.empty() && device.maxMinPinLengthRpIds == 0) {
        return reportUnchanged(name +
                                   " keeps no sites that may read its minimum PIN length (its getInfo has no "
                                   "maxRPIDsForSetMinPINLength).",
                               words, err);
    }
    if (!rpIds.empty() && rpIds.size() > device.maxMinPinLengthRpIds) {
        const std::uint64_t most = device.maxMinPinLengthRpIds;
        return reportUnchanged(name + " keeps at most " + std::to_string(most) + (most == 1 ? " site" : " sites") +
                                   " that may read its minimum PIN length; " + std::to_string(rpIds.size()) +
                                   " were given.",
                               words, err);
    }
    if (!rpIds.empty() && Fido::minPinLengthRpIdsBytes(rpIds) > Fido::kConfigParameterBytes) {
        return reportUnchanged("The sites' RP IDs are too long together: libfido2 sends at most " +
                                   std::to_string(Fido::kConfigParameterBytes) + " bytes of them, and they take " +
                                   std::to_string(Fido::minPinLengthRpIdsBytes(rpIds)) + ".",
                               words, err);
    }
    // A key cannot say which sites it has, so sites given are always sent.
    if (wanted == current && rpIds.empty()) {
        return reportAlreadySo("The minimum PIN length of " + name + " is already " + std::to_string(current) + ".\n",
                               out, err);
    }
    if (const int refused = checkUnlockable(chosen, words, err); refused != 0) return refused;

    SecureString pin;
    if (const int status = askPin(device, in, err, words, pin); status != 0) return status;
    // The sites first: they can be sent again as often as needed, while a
    // raised minimum stays.
    bool sitesTaken = false;
    int sent = sendWithPin(device, pin.view(), err, words, [&](std::string_view p) {
        device.setMinPinLength(p, wanted > current ? std::optional<std::size_t>(wanted) : std::nullopt, rpIds,
                               sitesTaken);
    });
    if (sent != 0 && sitesTaken) {
        // The sites are on the key: it is not as it was.
        err << "kelvoro-credman: " << name << " took the sites that may read its minimum PIN length ("
            << sitesText(rpIds) << ")"
            << (sent == kMayHaveChangedStatus
                    ? " before that.\n"
                    : ", not the new minimum: kelvoro-credman --list-keys shows it; run the command again.\n")
            << std::flush;
        sent = kMayHaveChangedStatus;
    }
    pin.wipe();
    if (sent != 0) return sent;

    const std::optional<Fido::Device> now = readBack(device, err);
    if (!now) return kMayHaveChangedStatus;
    if (now->minPinLength != wanted) {
        return reportNotShown(device.serialNumber, "shows a minimum PIN length of " + std::to_string(now->minPinLength),
                              words, err);
    }
    std::string report = "The minimum PIN length of " + name + " is " + std::to_string(wanted) +
                         (wanted == current ? ", as before" : " now");
    if (!rpIds.empty()) report += "; the sites that may read it: " + sitesText(rpIds);
    report += ".\n";
    if (now->pinChangeRequired && !device.pinChangeRequired)
        report += "Its PIN is shorter than that: " + pinChangeDemandedText(key.serial) + "\n";
    return reportChanged(report, out, err);
}
