#include "commands/pin/SetPin.h"

#include <string>

#include "commands/ChangeOutcome.h"
#include "commands/KeyChoice.h"
#include "commands/pin/PinChange.h"
#include "fido/KeySurvey.h"
#include "ui/DeviceStatusText.h"

int setPin(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    const std::string serial = chosen.serial();
    const DeviceStatus status = chosen.status();
    if (status == Ok || status == PinBlocked || device.pinSet.value_or(false)) {
        err << "kelvoro-credman: KelvoroMFA key " << serial
            << " has a PIN already; change it with: kelvoro-credman --change-pin --key=" << serial << '\n'
            << std::flush;
        return kUnchangedStatus;
    }
    const ChangeWords words{kPinUnchanged,
                            "it may have a PIN now: try the new PIN first (kelvoro-credman --list-keys shows whether "
                            "the key has a PIN)."};
    // A key too old for the dialogue is not checked, but its getInfo told
    // that it has no PIN, and setting one needs no more.
    if (status != PinNotSet && !(status == NotSupported && device.pinSet == false)) {
        return reportUnchanged("KelvoroMFA key " + serial + ": " + deviceStatusText(status) + ".", words, err);
    }
    const int written = writeNewPin(device, in, err, words, [&](std::string_view pin) { device.setPin(pin); });
    if (written != 0) return written;
    // The credentials of a key too old for the dialogue are not listed.
    if (status == NotSupported) return reportChanged("The PIN of KelvoroMFA key " + serial + " is set.\n", out, err);
    return reportChanged("The PIN of KelvoroMFA key " + serial +
                             " is set. Its credentials are listed by kelvoro-credman, or by: kelvoro-credman "
                             "--list-credentials --key=" +
                             serial + "\n",
                         out, err);
}
