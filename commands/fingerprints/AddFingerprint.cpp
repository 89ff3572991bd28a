#include "commands/fingerprints/AddFingerprint.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "commands/WriteAll.h"
#include "commands/fingerprints/EnrollProgress.h"
#include "commands/fingerprints/SensorKey.h"
#include "fido/Exception.h"
#include "fido/Fingerprints.h"
#include "platform/Platform.h"
#include "ui/OutsideText.h"

namespace {

// How long the key waits for each sample.
constexpr std::uint32_t kSampleTimeoutMs = 10000;
constexpr const char* kNothingEnrolled = "Nothing was enrolled.";

// How an enrollment ended, when it did not end with the fingerprint in.
struct EnrollmentEnd {
    enum class Kind : std::uint8_t { Interrupted, Refused, Gone } kind = Kind::Refused;
    int status = 1;  // the exit status
};

class Enroller {
public:
    Enroller(const KeyAtHand& chosen, std::ostream& err, std::uint32_t expected)
        : chosen(chosen),
          err(err),
          progress(err, platform::errorIsTerminal() && &err == &std::cerr),
          expected(expected) {}

    // Runs the enrollment to its end: the new fingerprint's ID, or none after
    // the lines that say why.
    std::optional<std::vector<unsigned char>> run(const SecureString& pin);
    int endStatus() const { return status; }

private:
    // One sample; false once the enrollment is over without the fingerprint.
    bool takeSample(Fido::Enrollment& enrollment, const SecureString& pin, bool& begun);
    bool stopped(Fido::Enrollment& enrollment);
    void end(Fido::Enrollment& enrollment, const Fido::Exception& failure, const std::exception_ptr& thrown,
             bool lastSampleSent);
    std::string key() const { return "KelvoroMFA key " + chosen.serial(); }

    const KeyAtHand& chosen;
    std::ostream& err;
    EnrollProgress progress;
    platform::InterruptWatch watch;
    std::uint32_t expected;  // the good samples the key needs, as it last said
    std::uint32_t timeoutsInARow = 0;
    int status = 1;
};

std::optional<std::vector<unsigned char>> Enroller::run(const SecureString& pin) {
    try {
        Fido::Enrollment enrollment(chosen.device());
        err << "Touch the sensor of " << key()
            << " with the finger to add, and again each time it asks; Ctrl-C cancels.\n"
            << std::flush;
        bool begun = false;
        while (!begun || expected > 0) {
            if (!takeSample(enrollment, pin, begun)) return std::nullopt;
        }
        progress.finish();
        return enrollment.templateId();
    } catch (const Fido::Exception& e) {
        // The key could not be opened for it.
        progress.finish();
        err << "kelvoro-credman: " << key() << " could not be opened (" << e.what() << "), so nothing was sent to it. "
            << kNothingEnrolled << '\n'
            << std::flush;
        status = 1;
        return std::nullopt;
    }
}

bool Enroller::takeSample(Fido::Enrollment& enrollment, const SecureString& pin, bool& begun) {
    const bool last = begun && expected == 1;
    try {
        const Fido::Sample sample =
            begun ? enrollment.next(kSampleTimeoutMs) : enrollment.begin(pin.view(), kSampleTimeoutMs);
        begun = true;
        timeoutsInARow = 0;
        expected = sample.remaining;
        progress.sample(sample.status, sample.remaining);
        // A fingerprint once in is kept, whatever came meanwhile.
        return expected == 0 || !stopped(enrollment);
    } catch (const Fido::UserActionTimeoutException&) {
        ++timeoutsInARow;
        progress.noTouch(expected);
        return !stopped(enrollment);
    } catch (const Fido::Exception& e) {
        if (stopped(enrollment)) return false;
        end(enrollment, e, std::current_exception(), last);
        return false;
    }
}

// After an interrupt: the enrollment cancelled on the key, on a channel of
// its own, since a request the signal cut short may still be answered on the
// old one.
bool Enroller::stopped(Fido::Enrollment& enrollment) {
    const int sig = watch.caught();
    if (sig == 0) return false;
    progress.finish();
    status = 128 + sig;
    try {
        enrollment.reopen();
        enrollment.cancel();
        err << "kelvoro-credman: interrupted: the enrollment on " << key() << " is cancelled. " << kNothingEnrolled
            << '\n'
            << std::flush;
    } catch (const Fido::Exception& e) {
        // Not opened, no answer or refused: whether the key dropped the
        // enrollment is not known, only that nothing of it is kept.
        err << "kelvoro-credman: interrupted: " << key() << " did not confirm the cancellation (" << e.what()
            << "); a fingerprint not finished is never kept. " << kNothingEnrolled << '\n'
            << std::flush;
    }
    return true;
}

void Enroller::end(Fido::Enrollment& enrollment, const Fido::Exception& failure, const std::exception_ptr& thrown,
                   bool lastSampleSent) {
    progress.finish();
    const std::string serial = chosen.serial();
    if (dynamic_cast<const Fido::NoAnswerException*>(&failure) != nullptr ||
        dynamic_cast<const Fido::NotOpenedException*>(&failure) != nullptr) {
        err << "kelvoro-credman: " << key() << " went away during the enrollment (" << failure.what() << "); ";
        if (lastSampleSent) {
            err << "its last sample was sent, so the fingerprint may have been added: see kelvoro-credman "
                   "--list-fingerprints --key="
                << serial << '\n'
                << std::flush;
            status = kMayHaveChangedStatus;
            return;
        }
        err << "a fingerprint is kept only once its last sample is in. " << kNothingEnrolled << '\n' << std::flush;
        status = 1;
        return;
    }
    status = 1;
    // Whatever the key holds of it goes; then the key is closed, so that a
    // wrong PIN's attempts left can be read.
    try {
        enrollment.cancel();
    } catch (const Fido::Exception&) {  // NOLINT(bugprone-empty-catch): not kept either way
        // A fingerprint not finished is not kept, whether or not the key took the cancellation.
    }
    enrollment.close();
    if (dynamic_cast<const Fido::FingerprintDatabaseFullException*>(&failure) != nullptr) {
        refusedLine("The fingerprint sensor of " + key() +
                        " is full: delete a fingerprint first, with kelvoro-credman --delete-fingerprint=ID --key=" +
                        serial + ".",
                    kNothingEnrolled, err);
        return;
    }
    if (timeoutsInARow > 0) {
        refusedLine(key() + " ended the enrollment after " + std::to_string(timeoutsInARow) +
                        (timeoutsInARow == 1 ? " sample" : " samples in a row") + " without a touch (" +
                        failure.what() + ").",
                    kNothingEnrolled, err);
        return;
    }
    // The PIN's refusals in the dialogue's words, any other as the key's.
    const auto again = [&] { std::rethrow_exception(thrown); };
    failedRequest(chosen.device(), again, {kNothingEnrolled, ""}, err);
}

}  // namespace

int addFingerprint(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = findSensorKey(chosen, request.key, kNothingEnrolled, err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    const std::string serial = chosen.serial();

    Fido::SensorInfo info;
    const auto readInfo = [&] { info = Fido::readSensorInfo(device); };
    if (const std::optional<int> failed = failedRequest(device, readInfo, {kNothingEnrolled, ""}, err)) return *failed;
    SecureString pin;
    if (!readPinFor(chosen, kNothingEnrolled, in, err, pin)) return 1;

    std::optional<std::vector<unsigned char>> added;
    int endStatus = 1;
    {
        Enroller enroller(chosen, err, info.maxSamples);
        added = enroller.run(pin);
        endStatus = enroller.endStatus();
    }
    if (!added) return endStatus;
    const std::string id = fingerprintIdText(*added);
    const std::string addedText = "Fingerprint " + id + " is added to KelvoroMFA key " + serial + ".\n";
    if (!request.name) return reportChanged(addedText, out, err);

    // The fingerprint is in whatever becomes of its name: a name that did
    // not take is a change not made as asked (3), never "nothing changed".
    const std::optional<int> unnamed = failedRequest(
        device, [&] { Fido::renameFingerprint(device, *added, *request.name, pin.view()); },
        {"Fingerprint " + id + " is added without a name; give it one with: kelvoro-credman --rename-fingerprint=" +
             id + " --name=NAME --key=" + serial,
         "fingerprint " + id +
             " is added, and its name may have been set: see kelvoro-credman --list-fingerprints "
             "--key=" +
             serial},
        err);
    pin.wipe();
    if (unnamed) {
        writeAll(addedText, out, err);
        return kMayHaveChangedStatus;
    }
    return reportChanged(
        "Fingerprint " + id + " (" + outsideText(*request.name) + ") is added to KelvoroMFA key " + serial + ".\n", out,
        err);
}
