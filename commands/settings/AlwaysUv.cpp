#include "commands/settings/AlwaysUv.h"

#include <string>

#include "commands/settings/SettingChange.h"

int alwaysUv(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const ChangeWords words{"Always-UV is unchanged.",
                            "always-UV may have been switched: kelvoro-credman --list-keys shows it."};
    const bool wanted = request.alwaysUv;
    const std::string state = wanted ? "on" : "off";
    const SettingKey key = settingKey(chosen, chosen.device().alwaysUv.has_value(), "alwaysUv", words, err);
    if (key.device == nullptr) return key.refused;
    const std::string name = "KelvoroMFA key " + key.serial;
    if (key.device->alwaysUv == wanted)
        return reportAlreadySo("Always-UV is already " + state + " for " + name + ".\n", out, err);
    if (const int refused = checkUnlockable(chosen, words, err); refused != 0) return refused;
    const int sent =
        sendSetting(*key.device, in, err, words, [&](std::string_view pin) { key.device->toggleAlwaysUv(pin); });
    if (sent != 0) return sent;
    const std::optional<Fido::Device> now = readBack(*key.device, err);
    if (!now) return kMayHaveChangedStatus;
    if (now->alwaysUv != wanted) {
        return reportNotShown(key.device->serialNumber,
                              now->alwaysUv ? std::string("shows always-UV ") + (*now->alwaysUv ? "on" : "off")
                                            : std::string("no longer has alwaysUv"),
                              words, err);
    }
    return reportChanged(
        "Always-UV is now " + state + " for " + name + (wanted ? ": it asks for its PIN at every use.\n" : ".\n"), out,
        err);
}
