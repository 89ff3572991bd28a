#include "commands/fingerprints/RenameFingerprint.h"

#include <string>
#include <vector>

#include "commands/WriteAll.h"
#include "commands/fingerprints/SensorKey.h"
#include "fido/Fingerprints.h"
#include "ui/OutsideText.h"

namespace {

constexpr const char* kNameUnchanged = "The name is unchanged.";

}  // namespace

int renameFingerprint(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    if (!request.name) return lateUsageError("option '--rename-fingerprint' needs '--name'", err);
    KeyAtHand chosen;
    if (const int status = findSensorKey(chosen, request.key, kNameUnchanged, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    const std::string serial = chosen.serial();
    const std::string id = fingerprintIdText(request.templateId);

    SecureString pin;
    if (!readPinFor(chosen, kNameUnchanged, in, err, pin)) return 1;
    const FoundFingerprint found = findFingerprint(device, request.templateId, pin.view(), kNameUnchanged, err);
    if (!found.index) return found.status;

    const std::optional<int> failed = failedRequest(
        device, [&] { Fido::renameFingerprint(device, request.templateId, *request.name, pin.view()); },
        {kNameUnchanged, "the name may have been set: see kelvoro-credman --list-fingerprints --key=" + serial}, err);
    pin.wipe();
    if (failed) return *failed;
    return reportChanged(
        "Fingerprint " + id + " of KelvoroMFA key " + serial + " is named " + outsideText(*request.name) + ".\n", out,
        err);
}
