#include "commands/pin/ChangePin.h"

#include <optional>
#include <string>

#include "commands/ChangeOutcome.h"
#include "commands/KeyChoice.h"
#include "commands/PinPrompt.h"
#include "commands/PinRefusal.h"
#include "commands/pin/PinChange.h"
#include "fido/KeySurvey.h"
#include "fido/PinCopy.h"
#include "secret/NfcText.h"
#include "ui/DeviceStatusText.h"
#include "ui/PinOutcomeText.h"

namespace {

// Whether two PINs are one to a key, which takes each in NFC.
bool samePin(std::string_view a, std::string_view b) {
    const std::optional<NfcText> first = toNfc(a);
    const std::optional<NfcText> second = toNfc(b);
    return first && second && first->text == second->text;
}

}  // namespace

int changePin(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    const std::string serial = chosen.serial();
    const DeviceStatus status = chosen.status();
    // A key too old for the dialogue is not checked, but its getInfo told
    // whether it has a PIN.
    if (status == PinNotSet || (status == NotSupported && device.pinSet == false)) {
        err << "kelvoro-credman: KelvoroMFA key " << serial
            << " has no PIN yet; set one with: kelvoro-credman --set-pin --key=" << serial << '\n'
            << std::flush;
        return kUnchangedStatus;
    }
    if (status == PinBlocked) {
        err << "kelvoro-credman: " << kPinBlockedText << " Only a reset makes KelvoroMFA key " << serial
            << " usable again, and it deletes every credential on it: kelvoro-credman --reset --key=" << serial << '\n'
            << std::flush;
        return kUnchangedStatus;
    }
    const ChangeWords words{kPinUnchanged, "its PIN may have been changed: try the new PIN first."};
    if (status == UnknownError) {
        return reportUnchanged("KelvoroMFA key " + serial + ": " + deviceStatusText(status) + ".", words, err);
    }
    PinLine line = promptPinLine("Current PIN of KelvoroMFA key " + serial + ": ", in, err);
    SecureString& current = line.pin;
    if (current.empty()) return reportUnchanged(kNoPinTyped, words, err);
    // A current PIN that can never be the key's is answered before the new
    // one is asked, as the key's refusal of it would be.
    if (const std::optional<PinRefusal> refusal =
            refusalOf(device, [&] { const Fido::PinCopy check(current.view(), "fido_dev_set_pin"); })) {
        PinRefusal said = *refusal;
        if (said.word == "wrong-pin") said.text += wrongPinHints(line);
        current.wipe();
        return reportFailedChange(said, device.serialNumber, words, err);
    }
    const int written = writeNewPin(
        device, in, err, words, [&](std::string_view pin) { device.changePin(current.view(), pin); },
        [&](std::string_view pin) { return samePin(current.view(), pin); });
    current.wipe();
    if (written != 0) return written;
    return reportChanged("The PIN of KelvoroMFA key " + serial + " is changed.\n", out, err);
}
