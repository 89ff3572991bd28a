#include "commands/settings/EnableEnterpriseAttestation.h"

#include <string>

#include "commands/settings/SettingChange.h"

int enableEnterpriseAttestation(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const ChangeWords words{"Enterprise attestation is unchanged.",
                            "enterprise attestation may have been enabled: kelvoro-credman --list-keys shows it."};
    const SettingKey key = settingKey(chosen, chosen.device().enterpriseAttestation.has_value(), "ep", words, err);
    if (key.device == nullptr) return key.refused;
    const std::string name = "KelvoroMFA key " + key.serial;
    if (key.device->enterpriseAttestation == true) {
        return reportAlreadySo(
            "Enterprise attestation is already enabled on " + name + "; only a reset turns it off.\n", out, err);
    }
    if (const int refused = checkUnlockable(chosen, words, err); refused != 0) return refused;
    const int sent = sendSetting(*key.device, in, err, words,
                                 [&](std::string_view pin) { key.device->enableEnterpriseAttestation(pin); });
    if (sent != 0) return sent;
    const std::optional<Fido::Device> now = readBack(*key.device, err);
    if (!now) return kMayHaveChangedStatus;
    if (now->enterpriseAttestation != true)
        return reportNotShown(key.device->serialNumber, "does not show enterprise attestation enabled", words, err);
    return reportChanged("Enterprise attestation is now enabled on " + name + "; only a reset turns it off.\n", out,
                         err);
}
