#include "commands/pin/ChangePin.h"

#include <string>

#include "commands/KeyChoice.h"
#include "commands/PinPrompt.h"
#include "commands/WriteAll.h"
#include "commands/pin/PinChange.h"
#include "fido/KeySurvey.h"
#include "ui/DeviceStatusText.h"
#include "ui/PinOutcomeText.h"

int changePin(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    const std::string serial = chosen.serial();
    const DeviceStatus status = chosen.status();
    if (status == PinNotSet) {
        err << "kelvoro-credman: KelvoroMFA key " << serial
            << " has no PIN yet; set one with: kelvoro-credman --set-pin --key=" << serial << '\n'
            << std::flush;
        return 1;
    }
    if (status == PinBlocked) {
        err << "kelvoro-credman: " << kPinBlockedText << " Only a reset makes KelvoroMFA key " << serial
            << " usable again, and it deletes every credential on it: kelvoro-credman --reset --key=" << serial << '\n'
            << std::flush;
        return 1;
    }
    if (status == UnknownError) {
        err << "kelvoro-credman: KelvoroMFA key " << serial << ": " << deviceStatusText(status) << ". " << kPinUnchanged
            << '\n'
            << std::flush;
        return 1;
    }
    SecureString current;
    if (!promptPin("Current PIN of KelvoroMFA key " + serial + ": ", in, err, current)) {
        err << "kelvoro-credman: " << kNoPinTyped << " " << kPinUnchanged << '\n' << std::flush;
        return 1;
    }
    const int written =
        writeNewPin(device, in, err, [&](std::string_view pin) { device.changePin(current.view(), pin); });
    current.wipe();
    if (written != 0) return written;
    return writeAll("The PIN of KelvoroMFA key " + serial + " is changed.\n", out, err);
}
