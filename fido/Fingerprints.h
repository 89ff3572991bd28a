#pragma once
// A key's fingerprint sensor through libfido2's bio enrollment calls: what
// the sensor is, the fingerprints it holds, adding one sample by sample,
// naming and removing one. libfido2 1.12 sends them all as the preview
// command 0x40, which a CTAP 2.1 key with a sensor answers as it answers 0x09.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fido/Device.h"
#include "fido/LibraryHandles.h"

#include <fido/bio.h>

namespace Fido {

// getFingerprintSensorInfo, as libfido2 reads it.
struct SensorInfo {
    std::uint8_t kind = 0;        // fingerprintKind: 1 touch, 2 swipe; 0: not told
    std::uint8_t maxSamples = 0;  // maxCaptureSamplesRequiredForEnroll; 0: not told
};

// One fingerprint (template) the sensor holds.
struct Fingerprint {
    std::vector<unsigned char> id;
    std::string name;  // as the key gave it; empty: none
};

// The sensor's facts; asks no PIN. Throws a Fido::Exception.
SensorInfo readSensorInfo(const Device& device);

// Every fingerprint the sensor holds, in the key's order; empty when it holds
// none (the key's CTAP2_ERR_INVALID_OPTION). Throws a Fido::Exception.
std::vector<Fingerprint> readFingerprints(const Device& device, std::string_view pin);

// Names a fingerprint (setFriendlyName). Throws a Fido::Exception.
void renameFingerprint(const Device& device, const std::vector<unsigned char>& id, const std::string& name,
                       std::string_view pin);

// Removes a fingerprint (removeEnrollment). Throws a Fido::Exception.
void removeFingerprint(const Device& device, const std::vector<unsigned char>& id, std::string_view pin);

// One sample's outcome: CTAP 2.1's lastEnrollSampleStatus (FIDO_BIO_ENROLL_*)
// and the good samples the key still needs.
struct Sample {
    std::uint8_t status = 0;
    std::uint8_t remaining = 0;
};

struct BioTemplateFree {
    void operator()(fido_bio_template_t* t) const noexcept { fido_bio_template_free(&t); }
};
struct BioEnrollFree {
    void operator()(fido_bio_enroll_t* e) const noexcept { fido_bio_enroll_free(&e); }
};

// Adding a fingerprint: the key is open from construction to destruction (or
// close), and the enrollment runs on the one token that begin takes with the
// PIN (libfido2 keeps it in its enrollment object and overwrites it as it
// frees it). Each call waits up to timeoutMs for the finger; a sample the
// finger did not give in time throws Fido::UserActionTimeoutException and the
// enrollment goes on, until the key ends it.
class Enrollment {
public:
    explicit Enrollment(const Device& device);
    Enrollment(const Enrollment&) = delete;
    Enrollment& operator=(const Enrollment&) = delete;

    Sample begin(std::string_view pin, std::uint32_t timeoutMs);
    Sample next(std::uint32_t timeoutMs);
    // Tells the key to drop the enrollment (cancelCurrentEnrollment), which
    // asks no token. Throws a Fido::Exception.
    void cancel();
    // The new fingerprint's ID, known once begin has answered.
    std::vector<unsigned char> templateId() const;
    // Closes the key now; every call after this throws.
    void close() noexcept { key.reset(); }
    // Opens the key again after close, on a fresh CTAPHID channel: what a
    // request cut short by a signal leaves on the old one is not read.
    void reopen();

private:
    const Device& device;
    std::unique_ptr<OpenKey> key;
    std::unique_ptr<fido_bio_template_t, BioTemplateFree> tmpl;
    std::unique_ptr<fido_bio_enroll_t, BioEnrollFree> enroll;
};

}  // namespace Fido
