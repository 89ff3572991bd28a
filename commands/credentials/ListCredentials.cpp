#include "commands/credentials/ListCredentials.h"

#include <string>
#include <vector>

#include "commands/KeyChoice.h"
#include "commands/PinPrompt.h"
#include "commands/PinRefusal.h"
#include "commands/WriteAll.h"
#include "commands/credentials/CredentialListFormats.h"
#include "commands/keys/KeyRecord.h"
#include "fido/CredentialInventory.h"
#include "fido/Exception.h"
#include "fido/FidoProvider.h"
#include "fido/KeySurvey.h"
#include "fido/LargeBlobs.h"
#include "platform/Platform.h"
#include "ui/DeviceStatusText.h"
#include "ui/KeyHelpNotice.h"
#include "ui/OutsideText.h"
#include "ui/UnopenedKeyNotice.h"
#include "ui/UnreadableRelyingPartyNotice.h"

namespace {

std::string unreadableWord(Fido::UnreadableRelyingParty::Reason reason) {
    return reason == Fido::UnreadableRelyingParty::Reason::ShortenedId ? "shortened-id" : "no-credentials";
}

std::string unreadableText(Fido::UnreadableRelyingParty::Reason reason) {
    return reason == Fido::UnreadableRelyingParty::Reason::ShortenedId
               ? "the key shortened its ID; give the full ID with --rp-id=ID to list its credentials"
               : "the key answered that it holds no credentials for it";
}

void takeInventory(KeyCredentialsRecord& record, const Fido::CredentialInventory& inventory) {
    if (inventory.metadata) {
        record.stored = inventory.metadata->stored;
        record.remaining = inventory.metadata->remaining;
    }
    for (const Fido::Credential& c : inventory.credentials) {
        record.credentials.push_back({c.rpId, c.rpName, std::string(c.userId.begin(), c.userId.end()), c.userName,
                                      c.displayName, std::string(c.credentialId.begin(), c.credentialId.end()),
                                      c.credProtect, std::nullopt});
    }
    for (const Fido::UnreadableRelyingParty& rp : inventory.unreadable) {
        record.unreadable.push_back({rp.rpId, std::string(rp.rpIdHash.begin(), rp.rpIdHash.end()),
                                     unreadableWord(rp.reason), unreadableText(rp.reason)});
    }
}

// The key's large-blob array and each credential's blob in it, read without
// a PIN; when they cannot be read the credentials are listed without them.
void takeLargeBlobs(KeyCredentialsRecord& record, const Fido::Device& device,
                    const std::vector<Fido::Credential>& credentials, std::ostream& err) {
    try {
        const Fido::LargeBlobArray blobs = Fido::readLargeBlobs(device, credentials);
        record.largeBlobArray = LargeBlobArrayRecord{blobs.bytes, device.maxLargeBlobArray};
        for (std::size_t i = 0; i < record.credentials.size() && i < blobs.blobBytes.size(); ++i)
            record.credentials[i].largeBlobBytes = blobs.blobBytes[i];
    } catch (const Fido::Exception& e) {
        err << "kelvoro-credman: the large blobs of KelvoroMFA key " << device.serialNumber << " were not read ("
            << e.what() << "); its credentials are listed without them\n"
            << std::flush;
    }
}

// The line on err for a key that was not listed.
void reportUnlisted(const KeyCredentialsRecord& record, std::ostream& err) {
    err << "kelvoro-credman: KelvoroMFA key "
        << (record.serialNumber ? std::to_string(*record.serialNumber) : outsideText(record.node))
        << " not listed: " << record.statusText;
    if (record.reason) err << " (" << outsideText(*record.reason) << ")";
    err << '\n' << std::flush;
}

// One key that opened: its state, then its PIN, then what it holds; with
// `rpId`, only that relying party's credentials, `rpMissing` set when the key
// holds no relying party of that ID.
KeyCredentialsRecord listKey(const Fido::SurveyedKey& key, const std::optional<std::string>& rpId, std::istream& in,
                             std::ostream& err, bool& rpMissing) {
    KeyCredentialsRecord record;
    record.node = key.path;
    record.product = key.product;
    if (!key.device) {
        // Why, and what to do, as the key list says it.
        const KeyRecord listed = keyRecord(key);
        record.status = listed.status;
        record.statusText = listed.statusText;
        record.reason = listed.reason.value_or("") + "; " + listed.remedy.value_or("");
        return record;
    }
    const Fido::Device& device = *key.device;
    record.serialNumber = device.serialNumber;
    if (key.state.status != Ok) {
        record.status = statusWord(key.state.status);
        record.statusText = deviceStatusText(key.state.status);
        if (key.state.status == UnknownError) record.reason = key.state.failure;
        return record;
    }
    PinLine line = promptPinLine(unlockPrompt(device.serialNumber), in, err);
    SecureString& pin = line.pin;
    if (pin.empty()) {
        record.status = "no-pin";
        record.statusText = kNoPinTyped;
        return record;
    }
    Fido::CredentialInventory inventory;
    const std::optional<PinRefusal> refusal =
        refusalOf(device, [&] { inventory = device.readInventory(pin.view(), true, rpId); });
    const std::string hints = refusal && refusal->word == "wrong-pin" ? wrongPinHints(line) : std::string();
    pin.wipe();
    if (refusal) {
        record.status = refusal->word;
        record.statusText = refusal->text + hints;
        if (!refusal->detail.empty()) record.reason = refusal->detail;
        return record;
    }
    takeInventory(record, inventory);
    for (const Fido::UnreadableRelyingParty& rp : inventory.unreadable)
        err << unreadableRelyingPartyCommandLine(rp) << '\n' << std::flush;
    if (rpId && !inventory.relyingPartyFound) {
        rpMissing = true;
        err << "kelvoro-credman: KelvoroMFA key " << device.serialNumber << " holds no relying party with the ID "
            << outsideText(*rpId) << " (no rpIDHash on it is that ID's SHA-256)\n"
            << std::flush;
    }
    if (device.largeBlobs) takeLargeBlobs(record, device, inventory.credentials, err);
    return record;
}

KeyCredentialsRecord unopenedRecord(const Fido::UnopenedKey& key) {
    KeyCredentialsRecord record;
    record.node = key.node;
    record.product = key.product;
    record.status = statusWord(UnknownError);
    record.statusText = deviceStatusText(UnknownError);
    const UnopenedKeyNotice notice = unopenedKeyFacts(key);
    record.reason = notice.reason + "; " + notice.remedy;
    return record;
}

}  // namespace

int listCredentials(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    std::vector<KeyCredentialsRecord> records;
    bool everyKeyListed = true;
    {
        const FidoProvider libraries;
        const std::optional<Fido::Survey> found = lookForKeys(err);
        if (!found) return 1;
        const Fido::Survey& survey = *found;
        if (reportFullDeviceList(survey, err)) everyKeyListed = false;
        const KeySelection selection = selectKeys(survey, request.key);
        if (request.key && selection.keys.size() + selection.unopened.size() != 1) {
            chooseOneKey(survey, request.key, err);  // names what was found
            return kNoKeyChosenStatus;
        }
        for (const Fido::SurveyedKey* key : selection.keys) {
            bool rpMissing = false;
            records.push_back(listKey(*key, request.rpId, in, err, rpMissing));
            if (rpMissing) everyKeyListed = false;
            if (records.back().status != "ok") {
                everyKeyListed = false;
                reportUnlisted(records.back(), err);
                // What to do about a key in a state that keeps it from being
                // listed, as the dialogue says it.
                if (key->device) writeKeyHelp(err, key->device->serialNumber, key->state.status);
            }
        }
        for (const Fido::UnopenedKey* key : selection.unopened) {
            records.push_back(unopenedRecord(*key));
            everyKeyListed = false;
            err << unopenedKeyLine(*key) << '\n' << std::flush;
        }
    }
    const int written = writeAll(credentialList(records, request.format, platform::outputColumns()), out, err);
    if (written != 0) return written;
    return everyKeyListed ? 0 : 1;
}
