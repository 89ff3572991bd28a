#include "commands/credentials/RenameCredential.h"

#include <optional>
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
#include "ui/CredentialIdText.h"
#include "ui/DeviceStatusText.h"
#include "ui/OutsideText.h"

namespace {

const char* const nothingRenamed = "Nothing was renamed.";

std::string shown(const Fido::Credential& credential) { return credentialLines(credential, UserIdLine::Shown); }

int refused(const std::string& text, std::ostream& err) {
    return reportUnchanged(text, ChangeWords{nothingRenamed, {}}, err);
}

std::string keyName(const Fido::Device& device) { return "KelvoroMFA key " + std::to_string(device.serialNumber); }

// What may have happened to a rename that got no answer, and how to see.
std::string toSee(const Fido::Device& device) {
    return "list the key's credentials to see, with: kelvoro-credman --list-credentials --key=" +
           std::to_string(device.serialNumber);
}

std::string renameMayHaveHappened(const Fido::Device& device) {
    return "the credential may have been renamed: " + toSee(device);
}

// What the key answered updateUserInformation with when it did not know the
// command, and why it may not.
std::string unknownCommandText(const Fido::Device& device) {
    std::string text =
        keyName(device) + " refused the rename as a command it does not know (CTAP2_ERR_INVALID_COMMAND)";
#if KELVORO_USER_UPDATE_UNDER_PREVIEW
    text += ": libfido2 " KELVORO_LIBFIDO2_VERSION
            " sends it under the preview command 0x41, which a key that keeps to CTAP 2.1 may take only under "
            "0x0A; libfido2 1.15 and later send it there.";
#else
    text += ".";
#endif
    return text;
}

// The credential with this ID among those read, or null.
const Fido::Credential* findCredential(const Fido::CredentialInventory& inventory,
                                       const std::vector<unsigned char>& id) {
    for (const Fido::Credential& credential : inventory.credentials) {
        if (credential.credentialId == id) return &credential;
    }
    return nullptr;
}

}  // namespace

int renameCredential(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    if (chosen.status() != Ok) return refused(keyName(device) + ": " + deviceStatusText(chosen.status()) + ".", err);
    if (!device.credentialManagement21) {
        return refused(keyName(device) +
                           " cannot rename credentials: it has no CTAP 2.1 credential management "
                           "(updateUserInformation).",
                       err);
    }

    SecureString pin;
    if (!promptPin(unlockPrompt(device.serialNumber), in, err, pin)) return refused("No PIN was typed.", err);
    Fido::CredentialInventory before;
    if (const std::optional<PinRefusal> refusal =
            refusalOf(device, [&] { before = device.readInventory(pin.view(), false, request.rpId); }))
        return refused(refusal->text, err);
    if (request.rpId && !before.relyingPartyFound) {
        return refused(keyName(device) + " holds no relying party with the ID " + outsideText(*request.rpId) +
                           " (no rpIDHash on it is that ID's SHA-256).",
                       err);
    }
    const Fido::Credential* found = findCredential(before, request.credentialId);
    if (found == nullptr) {
        return refused(keyName(device) + " holds no credential with ID " + fullCredentialId(request.credentialId) + ".",
                       err);
    }
    if (found->userId.empty()) {
        return refused(keyName(device) + " gave no user ID for the credential, which a rename must send back.", err);
    }

    const std::string userName = request.userName.value_or(found->userName);
    const std::string displayName = request.displayName.value_or(found->displayName);
    if (userName == found->userName && displayName == found->displayName) {
        return reportChanged(
            "The credential on " + keyName(device) + " already has these names; nothing was sent:\n" + shown(*found),
            out, err);
    }
    err << "To be renamed on " << keyName(device) << ":\n" << shown(*found) << std::flush;

    bool unknownCommand = false;
    const std::optional<PinRefusal> refusal = refusalOf(device, [&] {
        try {
            found->updateUser(pin.view(), userName, displayName);
        } catch (const Fido::InvalidCommandException&) {
            unknownCommand = true;
        }
    });
    if (refusal) {
        return reportFailedChange(*refusal, device.serialNumber,
                                  ChangeWords{nothingRenamed, renameMayHaveHappened(device)}, err);
    }
    if (unknownCommand) return refused(unknownCommandText(device), err);

    // Read back, not assumed: a key may keep names shorter, or not at all.
    // The key said it renamed the credential: whatever follows, it is not
    // told unchanged.
    Fido::CredentialInventory after;
    const std::optional<PinRefusal> unread =
        refusalOf(device, [&] { after = device.readInventory(pin.view(), false, found->rpId); });
    pin.wipe();
    const Fido::Credential* renamed = unread ? nullptr : findCredential(after, request.credentialId);
    if (renamed == nullptr) {
        err << "kelvoro-credman: " << keyName(device) << " took the rename, but the credential could not be read back ("
            << (unread ? unread->text : std::string("it is no longer listed")) << "); " << toSee(device) << '\n'
            << std::flush;
        return kMayHaveChangedStatus;
    }
    const int written =
        reportChanged("Renamed on " + keyName(device) + ", as the key now holds it:\n" + shown(*renamed), out, err);
    if (written != kChangeDoneStatus) return written;
    if (renamed->userName != userName || renamed->displayName != displayName || renamed->userId != found->userId) {
        err << "kelvoro-credman: " << keyName(device)
            << " took the rename, but holds other names than were sent, as shown: it may keep fewer "
               "than the 64 bytes of a name that CTAP 2.1 asks for\n"
            << std::flush;
        return kMayHaveChangedStatus;
    }
    return kChangeDoneStatus;
}
