#include "commands/credentials/CleanLargeBlobs.h"

#include <string>
#include <vector>

#include "commands/ChangeOutcome.h"
#include "commands/KeyChoice.h"
#include "commands/PinPrompt.h"
#include "commands/PinRefusal.h"
#include "commands/WriteAll.h"
#include "fido/Credential.h"
#include "fido/Exception.h"
#include "fido/KeySurvey.h"
#include "fido/LargeBlobs.h"
#include "ui/DeviceStatusText.h"

namespace {

const char* const nothingWritten = "Nothing was written.";

int refused(const std::string& text, std::ostream& err) {
    return reportUnchanged(text, ChangeWords{nothingWritten, {}}, err);
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string preview(const Fido::LargeBlobCheck& check, std::uint64_t serial, std::uint64_t maximum) {
    std::uint64_t total = 0;
    for (const Fido::OrphanEntry& orphan : check.orphans) total += orphan.bytes;
    std::string text = "To be removed from KelvoroMFA key " + std::to_string(serial) + ": " +
                       plural(check.orphans.size(), "large blob", "large blobs") + " that no credential on it opens, " +
                       plural(total, "byte", "bytes") + " of the array's " + std::to_string(check.arrayBytes);
    if (maximum != 0) text += " (at most " + std::to_string(maximum) + ")";
    text += ":\n";
    for (const Fido::OrphanEntry& orphan : check.orphans)
        text += "  Entry " + std::to_string(orphan.index + 1) + ": " + plural(orphan.bytes, "byte", "bytes") + "\n";
    return text;
}

}  // namespace

int cleanLargeBlobs(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    const std::string key = "KelvoroMFA key " + std::to_string(device.serialNumber);
    if (chosen.status() != Ok) return refused(key + ": " + deviceStatusText(chosen.status()) + ".", err);
    if (!device.largeBlobs) return refused(key + " keeps no large blobs.", err);

    std::vector<Fido::Credential> credentials;
    Fido::LargeBlobCheck check;
    {
        SecureString pin;
        if (!promptPin(unlockPrompt(device.serialNumber), in, err, pin)) return refused(kNoPinTyped, err);
        const std::optional<PinRefusal> refusal = refusalOf(device, [&] {
            credentials = device.getCredentials(pin.view());
            check = Fido::findOrphans(device, credentials);
        });
        if (refusal) return refused(refusal->text, err);
    }
    // An array whose checksum fails reads as empty too: it is left as it is.
    if (check.entries == 0) return writeAll(key + ": its large-blob array is empty; nothing was written.\n", out, err);
    if (check.orphans.empty()) {
        return writeAll(key + ": every large blob belongs to a credential on it; nothing was written.\n", out, err);
    }

    err << preview(check, device.serialNumber, device.maxLargeBlobArray) << std::flush;
    SecureString confirmation;
    if (!promptPin("Enter device PIN to confirm removing them: ", in, err, confirmation))
        return refused(kNoPinTyped, err);
    bool unchanged = true;
    bool writeSent = false;
    const std::optional<PinRefusal> refusal = refusalOf(
        device, [&] { unchanged = Fido::writeWithoutOrphans(device, check, confirmation.view(), writeSent); });
    confirmation.wipe();
    if (refusal && refusal->delivery == Delivery::NoAnswer && !writeSent) {
        return refused(key + " gave no answer before its large-blob array was written (" + refusal->detail + ").", err);
    }
    if (refusal && refusal->delivery == Delivery::Refused && refusal->word == "unknown-error")
        return refused(key + " refused the array without them (" + refusal->detail + ").", err);
    if (refusal) {
        const ChangeWords words{nothingWritten,
                                "its large blobs may have been removed: run kelvoro-credman "
                                "--clean-large-blobs --key=" +
                                    std::to_string(device.serialNumber) + " again to see"};
        return reportFailedChange(*refusal, device.serialNumber, words, err);
    }
    if (!unchanged) return refused("The large-blob array of " + key + " changed since it was read.", err);
    return reportChanged(
        key + ": " + plural(check.orphans.size(), "large blob was", "large blobs were") + " removed.\n", out, err);
}
