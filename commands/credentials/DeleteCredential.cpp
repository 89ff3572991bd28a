#include "commands/credentials/DeleteCredential.h"

#include <string>
#include <vector>

#include "commands/ChangeOutcome.h"
#include "commands/KeyChoice.h"
#include "commands/PinPrompt.h"
#include "commands/PinRefusal.h"
#include "commands/credentials/CredentialLines.h"
#include "fido/Credential.h"
#include "fido/CredentialInventory.h"
#include "fido/Exception.h"
#include "fido/KeySurvey.h"
#include "fido/UnreadableRelyingParty.h"
#include "ui/CredentialIdText.h"
#include "ui/DeviceStatusText.h"
#include "ui/KeyHelpNotice.h"
#include "ui/LargeBlobNotice.h"
#include "ui/OutsideText.h"

namespace {

std::string preview(const Fido::Credential& credential, std::uint64_t serial) {
    return "To be deleted from KelvoroMFA key " + std::to_string(serial) + ":\n" +
           credentialLines(credential, UserIdLine::Left);
}

const char* const nothingDeleted = "Nothing was deleted.";

ChangeWords deletionWords(std::uint64_t serial) { return {nothingDeleted, deletionMayHaveHappened(serial)}; }

// The preview of a credential that the listing did not show, deleted by its
// ID alone.
std::string byIdAlonePreview(const std::vector<unsigned char>& credentialId, std::uint64_t serial,
                             std::size_t unreadable) {
    return "KelvoroMFA key " + std::to_string(serial) +
           " did not list a credential with this ID, but the credentials of " +
           (unreadable == 1 ? std::string("1 relying party") : std::to_string(unreadable) + " relying parties") +
           " on it could not be read, and it may be one of them.\n"
           "To be deleted from KelvoroMFA key " +
           std::to_string(serial) +
           " by its ID alone:\n"
           "  ID:            " +
           fullCredentialId(credentialId) + "\n";
}

int refused(const std::string& text, std::ostream& err) {
    return reportUnchanged(text, ChangeWords{nothingDeleted, {}}, err);
}

}  // namespace

int deleteCredential(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    if (chosen.status() != Ok) {
        const int refusal = refused(
            "KelvoroMFA key " + std::to_string(device.serialNumber) + ": " + deviceStatusText(chosen.status()) + ".",
            err);
        writeKeyHelp(err, device.serialNumber, chosen.status());  // what to do, as the dialogue says it
        return refusal;
    }

    Fido::CredentialInventory inventory;
    {
        const PinLine line = promptPinLine(unlockPrompt(device.serialNumber), in, err);
        if (line.pin.empty()) return refused(kNoPinTyped, err);
        const std::optional<PinRefusal> refusal =
            refusalOf(device, [&] { inventory = device.readInventory(line.pin.view(), false, request.rpId); });
        if (refusal) return refused(refusal->text + (refusal->word == "wrong-pin" ? wrongPinHints(line) : ""), err);
    }
    if (request.rpId && !inventory.relyingPartyFound) {
        return refused("KelvoroMFA key " + std::to_string(device.serialNumber) +
                           " holds no relying party with the ID " + outsideText(*request.rpId) +
                           " (no rpIDHash on it is that ID's SHA-256).",
                       err);
    }
    const std::vector<Fido::UnreadableRelyingParty>& unreadable = inventory.unreadable;
    const std::string notHeld = "KelvoroMFA key " + std::to_string(device.serialNumber) +
                                " holds no credential with ID " + fullCredentialId(request.credentialId) + ".";
    const Fido::Credential* found = nullptr;
    for (const Fido::Credential& credential : inventory.credentials) {
        if (credential.credentialId == request.credentialId) found = &credential;
    }
    // A credential of a relying party whose credentials could not be read
    // (one whose ID the key keeps shortened) is not in the list, but the key
    // deletes it by its ID alone.
    const Fido::Credential byIdAlone(device, request.credentialId, {}, {}, {});
    if (found == nullptr) {
        if (unreadable.empty()) return refused(notHeld, err);
        err << byIdAlonePreview(request.credentialId, device.serialNumber, unreadable.size()) << std::flush;
        found = &byIdAlone;
    } else {
        err << preview(*found, device.serialNumber) << std::flush;
    }

    SecureString confirmation;
    if (!promptPin("Enter device PIN to confirm credential deletion: ", in, err, confirmation))
        return refused(kNoPinTyped, err);
    bool held = true;
    Fido::DeletionOutcome outcome;
    const std::optional<PinRefusal> refusal = refusalOf(device, [&] {
        try {
            outcome = found->remove(confirmation.view());
        } catch (const Fido::NoCredentialsException&) {
            held = false;
        }
    });
    confirmation.wipe();
    if (!held) return refused(notHeld, err);
    if (refusal) return reportFailedChange(*refusal, device.serialNumber, deletionWords(device.serialNumber), err);
    // The credential is gone whatever became of its large blob.
    if (outcome.blob == Fido::DeletionOutcome::Blob::Stayed || outcome.blob == Fido::DeletionOutcome::Blob::Unanswered)
        writeLargeBlobStayed(err, device.serialNumber, outcome.blob == Fido::DeletionOutcome::Blob::Stayed,
                             outcome.failure);
    return reportChanged("The selected credential was deleted successfully.\n", out, err);
}
