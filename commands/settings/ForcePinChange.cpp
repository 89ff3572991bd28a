#include "commands/settings/ForcePinChange.h"

#include <string>

#include "commands/settings/SettingChange.h"

int forcePinChange(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const ChangeWords words{"The key does not demand a new PIN.",
                            "it may demand a new PIN now: kelvoro-credman --list-keys shows it."};
    // A demanded change is a part of setMinPINLength.
    const SettingKey key = settingKey(chosen, chosen.device().minPinLengthSettable, "setMinPINLength", words, err);
    if (key.device == nullptr) return key.refused;
    if (key.device->pinChangeRequired) return reportAlreadySo(pinChangeDemandedText(key.serial, true) + "\n", out, err);
    if (const int refused = checkUnlockable(chosen, words, err); refused != 0) return refused;
    const int sent =
        sendSetting(*key.device, in, err, words, [&](std::string_view pin) { key.device->forcePinChange(pin); });
    if (sent != 0) return sent;
    const std::optional<Fido::Device> now = readBack(*key.device, err);
    if (!now) return kMayHaveChangedStatus;
    if (!now->pinChangeRequired)
        return reportNotShown(key.device->serialNumber, "does not show a demanded PIN change", words, err);
    return reportChanged(pinChangeDemandedText(key.serial) + "\n", out, err);
}
