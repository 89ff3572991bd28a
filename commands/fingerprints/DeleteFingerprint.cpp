#include "commands/fingerprints/DeleteFingerprint.h"

#include <string>
#include <vector>

#include "commands/PinPrompt.h"
#include "commands/WriteAll.h"
#include "commands/fingerprints/SensorKey.h"
#include "fido/Fingerprints.h"
#include "ui/OutsideText.h"

namespace {

constexpr const char* kNothingDeleted = "Nothing was deleted.";

std::string leftText(std::size_t left) {
    if (left == 0) return "no fingerprint is left";
    if (left == 1) return "1 fingerprint is left";
    return std::to_string(left) + " fingerprints are left";
}

}  // namespace

int deleteFingerprint(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = findSensorKey(chosen, request.key, kNothingDeleted, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    const std::string serial = chosen.serial();

    FoundFingerprint found;
    {
        SecureString pin;
        if (!readPinFor(chosen, kNothingDeleted, in, err, pin)) return 1;
        found = findFingerprint(device, request.templateId, pin.view(), kNothingDeleted, err);
    }
    if (!found.index) return found.status;
    const Fido::Fingerprint& chosenPrint = found.listed[*found.index];

    err << "To be deleted from KelvoroMFA key " << serial << ":\n"
        << "  ID:    " << fingerprintIdText(chosenPrint.id) << "\n";
    if (!chosenPrint.name.empty()) err << "  Name:  " << outsideText(chosenPrint.name) << "\n";
    err << std::flush;
    SecureString confirmation;
    if (!promptPin("Enter device PIN to confirm fingerprint deletion: ", in, err, confirmation))
        return refusedLine("No PIN was typed.", kNothingDeleted, err);
    const std::optional<int> failed = failedRequest(
        device, [&] { Fido::removeFingerprint(device, chosenPrint.id, confirmation.view()); },
        {kNothingDeleted,
         "the fingerprint may have been deleted: see kelvoro-credman --list-fingerprints --key=" + serial},
        err);
    confirmation.wipe();
    if (failed) return *failed;
    return reportChanged("Fingerprint " + fingerprintIdText(chosenPrint.id) + " is deleted from KelvoroMFA key " +
                             serial + "; " + leftText(found.listed.size() - 1) + ".\n",
                         out, err);
}
