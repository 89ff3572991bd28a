#include "commands/credentials/DeleteCredential.h"

#include <string>
#include <vector>

#include "commands/ChangeOutcome.h"
#include "commands/KeyChoice.h"
#include "commands/PinPrompt.h"
#include "commands/PinRefusal.h"
#include "fido/Credential.h"
#include "fido/KeySurvey.h"
#include "ui/CredentialIdText.h"
#include "ui/DeviceStatusText.h"
#include "ui/KeyHelpNotice.h"
#include "ui/OutsideText.h"

namespace {

std::string preview(const Fido::Credential& credential, std::uint64_t serial) {
    return "To be deleted from KelvoroMFA key " + std::to_string(serial) +
           ":\n"
           "  RP ID:         " +
           outsideText(credential.rpId) +
           "\n"
           "  User name:     " +
           outsideText(credential.userName) +
           "\n"
           "  Display name:  " +
           outsideText(credential.displayName) +
           "\n"
           "  ID:            " +
           fullCredentialId(credential.credentialId) + "\n";
}

const char* const nothingDeleted = "Nothing was deleted.";

ChangeWords deletionWords(std::uint64_t serial) { return {nothingDeleted, deletionMayHaveHappened(serial)}; }

int refused(const std::string& text, std::ostream& err) {
    return reportUnchanged(text, ChangeWords{nothingDeleted, {}}, err);
}

}  // namespace

int deleteCredential(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    if (chosen.status() != Ok) {
        return refused(
            "KelvoroMFA key " + std::to_string(device.serialNumber) + ": " + deviceStatusText(chosen.status()) + ".",
            err);
    }

    std::vector<Fido::Credential> credentials;
    {
        SecureString pin;
        if (!promptPin(unlockPrompt(device.serialNumber), in, err, pin)) return refused("No PIN was typed.", err);
        const std::optional<PinRefusal> refusal =
            refusalOf(device, [&] { credentials = device.getCredentials(pin.view()); });
        if (refusal) return refused(refusal->text, err);
    }
    const Fido::Credential* found = nullptr;
    for (const Fido::Credential& credential : credentials) {
        if (credential.credentialId == request.credentialId) found = &credential;
    }
    if (found == nullptr) {
        return refused("KelvoroMFA key " + std::to_string(device.serialNumber) + " holds no credential with ID " +
                           fullCredentialId(request.credentialId) + ".",
                       err);
    }

    err << preview(*found, device.serialNumber) << std::flush;
    SecureString confirmation;
    if (!promptPin("Enter device PIN to confirm credential deletion: ", in, err, confirmation))
        return refused("No PIN was typed.", err);
    const std::optional<PinRefusal> refusal = refusalOf(device, [&] { found->remove(confirmation.view()); });
    confirmation.wipe();
    if (refusal) return reportFailedChange(*refusal, device.serialNumber, deletionWords(device.serialNumber), err);
    return reportChanged("The selected credential was deleted successfully.\n", out, err);
}
