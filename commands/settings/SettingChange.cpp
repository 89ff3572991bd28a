#include "commands/settings/SettingChange.h"

#include <fido.h>

#include "commands/PinPrompt.h"
#include "commands/PinRefusal.h"
#include "commands/WriteAll.h"
#include "fido/Exception.h"
#include "ui/DeviceStatusText.h"
#include "ui/OutsideText.h"
#include "ui/PinOutcomeText.h"

namespace {

// The libfido2 name of a refusal, from the device layer's message
// ("fido_dev_toggle_always_uv: FIDO_ERR_OPERATION_DENIED").
std::string errorName(const Fido::Exception& e) {
    const std::string message = e.what();
    const std::size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// The key's own refusal of a settings command, by its CTAP status.
std::string refusalText(int status, const std::string& key, const std::string& name) {
    switch (status) {
        case FIDO_ERR_PIN_AUTH_INVALID:
            return key + " did not take the token its PIN gave for a change of its settings.";
        case FIDO_ERR_UNAUTHORIZED_PERM: return key + " gives no token for a change of its settings.";
        case FIDO_ERR_OPERATION_DENIED: return key + " keeps this setting as it is: it cannot be changed.";
        case FIDO_ERR_KEY_STORE_FULL: return key + " has no room for so many sites.";
        case FIDO_ERR_INVALID_COMMAND:
        case FIDO_ERR_UNSUPPORTED_OPTION:
        case FIDO_ERR_INVALID_OPTION:
        case 0x3E:  // CTAP2_ERR_INVALID_SUBCOMMAND, which libfido2 has no name for
            return key + " does not take this setting.";
        default: return key + " refused the change (" + name + ").";
    }
}

}  // namespace

SettingKey settingKey(const KeyAtHand& chosen, bool offered, const std::string& lacking, const ChangeWords& words,
                      std::ostream& err) {
    SettingKey key;
    key.serial = chosen.serial();
    const std::string name = "KelvoroMFA key " + key.serial;
    const Fido::Device& device = chosen.device();
    if (chosen.status() == UnknownError) {
        key.refused = reportUnchanged(name + ": " + deviceStatusText(UnknownError) + ".", words, err);
        return key;
    }
    if (!device.configurable) {
        key.refused = reportUnchanged(name + " does not take settings (its getInfo has no authnrCfg).", words, err);
        return key;
    }
    if (!offered) {
        key.refused =
            reportUnchanged(name + " does not offer this setting (its getInfo has no " + lacking + ").", words, err);
        return key;
    }
    key.device = &device;
    return key;
}

int checkUnlockable(const KeyAtHand& chosen, const ChangeWords& words, std::ostream& err) {
    const std::string serial = chosen.serial();
    const Fido::Device& device = chosen.device();
    // CTAP lets a key without a PIN take some settings without a token, but a
    // key nobody has claimed is not changed.
    if (!device.pinSet.value_or(false)) {
        err << "kelvoro-credman: KelvoroMFA key " << serial
            << " has no PIN, and its settings are changed only with one; set one with: kelvoro-credman --set-pin "
               "--key="
            << serial << '\n'
            << std::flush;
        return kUnchangedStatus;
    }
    // Its getInfo told of a PIN that its check did not find: it was not read
    // whole.
    if (chosen.status() == PinNotSet)
        return reportUnchanged("KelvoroMFA key " + serial + ": " + deviceStatusText(UnknownError) + ".", words, err);
    if (chosen.status() == PinBlocked) {
        err << "kelvoro-credman: " << kPinBlockedText << " Only a reset makes KelvoroMFA key " << serial
            << " usable again, and it deletes every credential on it: kelvoro-credman --reset --key=" << serial << '\n'
            << std::flush;
        return kUnchangedStatus;
    }
    // It gives no token until it has a new PIN.
    if (device.pinChangeRequired) return reportUnchanged(pinChangeDemandedText(serial) + ".", words, err);
    return 0;
}

int askPin(const Fido::Device& device, std::istream& in, std::ostream& err, const ChangeWords& words,
           SecureString& pin) {
    if (!promptPin(unlockPrompt(device.serialNumber), in, err, pin)) return reportUnchanged(kNoPinTyped, words, err);
    return 0;
}

int sendWithPin(const Fido::Device& device, std::string_view pin, std::ostream& err, const ChangeWords& words,
                const std::function<void(std::string_view pin)>& change) {
    const std::string key = "KelvoroMFA key " + std::to_string(device.serialNumber);
    std::optional<PinRefusal> own;
    std::optional<PinRefusal> refusal = refusalOf(device, [&] {
        try {
            change(pin);
        } catch (const Fido::KeyRefusalException& e) {
            own = PinRefusal{"refused", refusalText(e.status(), key, errorName(e)), {}, Delivery::Refused};
        } catch (const Fido::NotAllowedException&) {
            own = PinRefusal{"not-allowed", key + " does not allow this change now.", {}, Delivery::Refused};
        } catch (const Fido::PinPolicyViolationException&) {
            // The key did not demand a new PIN when it was read, so its policy
            // refused the change itself.
            own = PinRefusal{"policy", key + " refused the change by its own policy.", {}, Delivery::Refused};
        }
    });
    if (own) refusal = own;
    if (!refusal) return 0;
    return reportFailedChange(*refusal, device.serialNumber, words, err);
}

int sendSetting(const Fido::Device& device, std::istream& in, std::ostream& err, const ChangeWords& words,
                const std::function<void(std::string_view pin)>& change) {
    SecureString pin;
    if (const int status = askPin(device, in, err, words, pin); status != 0) return status;
    const int sent = sendWithPin(device, pin.view(), err, words, change);
    pin.wipe();
    return sent;
}

std::optional<Fido::Device> readBack(const Fido::Device& device, std::ostream& err) {
    try {
        return device.reread();
    } catch (const Fido::Exception& e) {
        err << "kelvoro-credman: KelvoroMFA key " << device.serialNumber
            << " took the change and could not be read again to show it (" << outsideText(e.what())
            << "): kelvoro-credman --list-keys shows it.\n"
            << std::flush;
        return std::nullopt;
    }
}

int reportNotShown(std::uint64_t serial, const std::string& shown, const ChangeWords& words, std::ostream& err) {
    err << "kelvoro-credman: KelvoroMFA key " << serial << " took the change, yet its getInfo " << shown << "; "
        << words.mayHave << '\n'
        << std::flush;
    return kMayHaveChangedStatus;
}

int reportAlreadySo(const std::string& text, std::ostream& out, std::ostream& err) {
    return writeAll(text, out, err) == 0 ? kChangeDoneStatus : kUnchangedStatus;
}

std::string pinChangeDemandedText(const std::string& serial, bool already) {
    return "KelvoroMFA key " + serial + (already ? " already" : "") +
           " demands a new PIN before its next use; give it one with: kelvoro-credman --change-pin --key=" + serial;
}
