#include "commands/fingerprints/SensorKey.h"

#include "commands/PinPrompt.h"
#include "fido/Exception.h"
#include "ui/DeviceStatusText.h"
#include "ui/HexDigits.h"
#include "ui/OutsideText.h"
#include "ui/PinOutcomeText.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* kSampleWords[] = {"good",
                                        "too high",
                                        "too low",
                                        "too left",
                                        "too right",
                                        "too fast",
                                        "too slow",
                                        "poor quality",
                                        "too skewed",
                                        "too short",
                                        "merge failure",
                                        "already stored",
                                        "the database is full",
                                        "no user activity",
                                        "no up transition"};

}  // namespace

int refusedLine(std::string_view text, std::string_view unchanged, std::ostream& err) {
    err << "kelvoro-credman: " << text;
    if (!unchanged.empty()) err << ' ' << unchanged;
    err << '\n' << std::flush;
    return 1;
}

int lateUsageError(std::string_view problem, std::ostream& err) {
    err << "kelvoro-credman: " << problem << "\nTry 'kelvoro-credman --help' for more information.\n" << std::flush;
    return 2;
}

int findSensorKey(KeyAtHand& chosen, const std::optional<std::string>& key, std::string_view unchanged,
                  std::ostream& err) {
    if (const int status = chosen.find(key, err); status != 0) return status;
    const std::string serial = chosen.serial();
    if (!chosen.device().fingerprintsEnrolled)
        return refusedLine("KelvoroMFA key " + serial + " has no fingerprint sensor.", unchanged, err);
    switch (chosen.status()) {
        case Ok: return 0;
        case PinNotSet:
            err << "kelvoro-credman: KelvoroMFA key " << serial
                << " has no PIN, and its fingerprints need one; set one with: kelvoro-credman --set-pin --key="
                << serial << '\n'
                << std::flush;
            return 1;
        case PinBlocked:
            err << "kelvoro-credman: " << kPinBlockedText << " Only a reset makes KelvoroMFA key " << serial
                << " usable again, and it deletes every credential on it: kelvoro-credman --reset --key=" << serial
                << '\n'
                << std::flush;
            return 1;
        default:
            return refusedLine("KelvoroMFA key " + serial + ": " + deviceStatusText(chosen.status()) + ".", unchanged,
                               err);
    }
}

bool readPinFor(const KeyAtHand& chosen, std::string_view unchanged, std::istream& in, std::ostream& err,
                SecureString& pin) {
    if (promptPin(unlockPrompt(chosen.device().serialNumber), in, err, pin)) return true;
    refusedLine("No PIN was typed.", unchanged, err);
    return false;
}

std::string fingerprintIdText(const std::vector<unsigned char>& id) {
    std::string text;
    for (const unsigned char byte : id) appendHexByte(text, byte);
    return text;
}

std::string sampleText(std::uint8_t status) {
    if (status < std::size(kSampleWords)) return kSampleWords[status];
    std::string text = "status 0x";
    appendHexByte(text, status);
    return text;
}

std::optional<int> failedRequest(const Fido::Device& device, const std::function<void()>& request,
                                 const FingerprintChange& words, std::ostream& err) {
    const std::optional<PinRefusal> refusal = refusalOf(device, request);
    if (!refusal) return std::nullopt;
    const std::string key = "KelvoroMFA key " + std::to_string(device.serialNumber);
    const std::string detail = outsideText(refusal->detail);
    // A request that changes nothing (a listing, the reading before a change)
    // and got no answer simply failed.
    if (refusal->delivery == Delivery::NoAnswer && words.mayHave.empty())
        return refusedLine(key + " gave no answer (" + detail + ").", words.unchanged, err);
    if (refusal->delivery == Delivery::Refused && !refusal->detail.empty())
        return refusedLine(key + " refused (" + detail + ").", words.unchanged, err);
    if (words.unchanged.empty()) {
        if (refusal->delivery == Delivery::NotSent)
            return refusedLine(key + " could not be opened (" + detail + ").", "", err);
        return refusedLine(refusal->text, "", err);
    }
    return reportFailedChange(*refusal, device.serialNumber, words, err);
}

FoundFingerprint findFingerprint(const Fido::Device& device, const std::vector<unsigned char>& id, std::string_view pin,
                                 std::string_view unchanged, std::ostream& err) {
    FoundFingerprint found;
    const std::vector<Fido::Fingerprint>& listed = found.listed;
    if (const std::optional<int> failed = failedRequest(
            device, [&] { found.listed = Fido::readFingerprints(device, pin); }, {std::string(unchanged), ""}, err)) {
        found.status = *failed;
        return found;
    }
    bool started = false;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].id == id) {
            found.index = i;
            return found;
        }
        started =
            started || (listed[i].id.size() > id.size() && std::equal(id.begin(), id.end(), listed[i].id.begin()));
    }
    const std::string text = fingerprintIdText(id);
    if (started) {
        found.status = lateUsageError(
            "fingerprint ID '" + text + "' is shortened: give it in full, as --list-fingerprints prints it", err);
        return found;
    }
    found.status = refusedLine(
        "KelvoroMFA key " + std::to_string(device.serialNumber) + " holds no fingerprint with ID " + text + ".",
        unchanged, err);
    return found;
}
