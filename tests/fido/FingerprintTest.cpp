// A key's fingerprint sensor through libfido2's bio enrollment calls, against
// the simulated sensor.
#include <optional>
#include <string>
#include <vector>

#include "fido/Exception.h"
#include "fido/Fingerprints.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::OneSimKey;
using nlohmann::json;

class Fingerprints : public OneSimKey {
protected:
    const Fido::Device& sensorKey(const json& sensor) { return only({{"sensor", sensor}}); }
};

// getInfo tells a sensor by either option, and whether it holds a
// fingerprint; a key without one has neither.
TEST_F(Fingerprints, GetInfoTellsTheSensorAndWhetherItHoldsOne) {
    const struct {
        const char* what;
        json fields;
        std::optional<bool> enrolled;
    } cases[] = {
        {"no sensor", json::object(), std::nullopt},
        {"0x09 and 0x40, empty", {{"sensor", json::object()}}, false},
        {"0x09 alone, one held",
         {{"sensor", {{"commands", "bioEnroll"}, {"templates", json::array({{{"id", "01"}}})}}}},
         true},
        {"0x40 alone, empty", {{"sensor", {{"commands", "preview"}}}}, false},
        {"CTAP 2.0 key, 0x40, one held",
         {{"pinUvAuthToken", false},
          {"sensor", {{"commands", "preview"}, {"templates", json::array({{{"id", "01"}}})}}}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(only(c.fields).fingerprintsEnrolled, c.enrolled);
    }
}

// Four good samples with poor ones between: one token for the whole
// enrollment, each sample a request of its own, the fingerprint kept once the
// last is in. libfido2 1.12 sends it all as the preview command.
TEST_F(Fingerprints, EnrollmentTakesOneTokenAndKeepsTheFingerprintAtItsLastSample) {
    const Fido::Device& device =
        sensorKey({{"maxSamples", 4}, {"finger", {"poor-quality", "good", "too-fast", "good", "good", "good"}}});
    std::vector<unsigned> statuses;
    {
        Fido::Enrollment enrollment(device);
        Fido::Sample sample = enrollment.begin(pin.view(), 10000);
        statuses.push_back(sample.status);
        EXPECT_EQ(sample.remaining, 4u);
        while (sample.remaining > 0) {
            EXPECT_TRUE(sim::keyState(0).sensor->templates.empty());
            sample = enrollment.next(10000);
            statuses.push_back(sample.status);
        }
        EXPECT_EQ(enrollment.templateId(), (std::vector<unsigned char>{0x00, 0x01}));
    }
    EXPECT_EQ(statuses,
              (std::vector<unsigned>{FIDO_BIO_ENROLL_FP_POOR_QUALITY, 0, FIDO_BIO_ENROLL_FP_TOO_FAST, 0, 0, 0}));
    EXPECT_EQ(sim::keyState(0).sensor->templates.size(), 1u);
    const sim::Counters& counts = sim::counters(0);
    EXPECT_EQ(counts.pinTokens, 1u);
    EXPECT_EQ(fidotest::count(counts.subcommands, "bioEnrollment.enrollBegin"), 1u);
    EXPECT_EQ(fidotest::count(counts.subcommands, "bioEnrollment.enrollCaptureNextSample"), 5u);
    EXPECT_EQ(fidotest::count(counts.ctap2, "prototypeBioEnrollment") +
                  fidotest::count(counts.ctap2, "authenticatorBioEnrollment"),
              6u);
    expectAllClosed();
}

// A sample without a touch is a time-out the enrollment goes on after; the
// key's own limit of them in a row ends it, and cancelling lets it start again.
TEST_F(Fingerprints, TimedOutSamplesGoOnUntilTheKeysLimit) {
    const Fido::Device& device =
        sensorKey({{"timeoutsAllowed", 2}, {"finger", {"good", "timeout", "good", "timeout", "timeout"}}});
    Fido::Enrollment enrollment(device);
    EXPECT_EQ(enrollment.begin(pin.view(), 10000).remaining, 3u);
    EXPECT_THROW(enrollment.next(10000), Fido::UserActionTimeoutException);
    EXPECT_EQ(enrollment.next(10000).remaining, 2u);
    EXPECT_THROW(enrollment.next(10000), Fido::UserActionTimeoutException);
    EXPECT_THROW(enrollment.next(10000), Fido::UserActionTimeoutException);
    EXPECT_THROW(enrollment.next(10000), Fido::NotAllowedException);
    enrollment.cancel();
    EXPECT_EQ(enrollment.begin(pin.view(), 10000).remaining, 3u);
    EXPECT_TRUE(sim::keyState(0).sensor->templates.empty());
}

// Listing, naming and removing, each refused as the key refuses it.
TEST_F(Fingerprints, ListRenameAndRemove) {
    const Fido::Device& device = sensorKey(
        {{"maxNameBytes", 8}, {"templates", json::array({{{"id", "0001"}, {"name", "thumb"}}, {{"id", "0002"}}})}});
    std::vector<Fido::Fingerprint> found = Fido::readFingerprints(device, pin.view());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "thumb");
    EXPECT_EQ(found[1].name, "");
    Fido::renameFingerprint(device, found[1].id, "index", pin.view());
    EXPECT_EQ(Fido::readFingerprints(device, pin.view())[1].name, "index");
    EXPECT_THROW(Fido::renameFingerprint(device, found[1].id, "nine byte", pin.view()), Fido::Exception);
    EXPECT_THROW(Fido::removeFingerprint(device, {0x09}, pin.view()), Fido::Exception);
    EXPECT_THROW(Fido::readFingerprints(device, wrongPin.view()), Fido::PinInvalidException);
    Fido::removeFingerprint(device, found[0].id, pin.view());
    Fido::removeFingerprint(device, found[1].id, pin.view());
    // An empty sensor answers CTAP2_ERR_INVALID_OPTION: no fingerprints.
    EXPECT_TRUE(Fido::readFingerprints(device, pin.view()).empty());
    const Fido::SensorInfo info = Fido::readSensorInfo(device);
    EXPECT_EQ(info.kind, 1u);
    EXPECT_EQ(info.maxSamples, 4u);
    expectAllClosed();
}

// A full sensor refuses a new enrollment at once.
TEST_F(Fingerprints, FullSensorRefusesTheEnrollment) {
    const Fido::Device& device = sensorKey({{"maxTemplates", 1}, {"templates", json::array({{{"id", "0001"}}})}});
    Fido::Enrollment enrollment(device);
    EXPECT_THROW(enrollment.begin(pin.view(), 10000), Fido::FingerprintDatabaseFullException);
    EXPECT_EQ(fidotest::count(sim::counters(0).subcommands, "bioEnrollment.enrollCaptureNextSample"), 0u);
}

}  // namespace
