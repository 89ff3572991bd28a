// The survey behind `--list-keys`: every key of the supported vendor with what
// was found out about it, the facts of a key that could not be read typed as
// they came.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fido/Exception.h"
#include "fido/KeySurvey.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::SimKeys;
using nlohmann::json;

class KeySurvey : public SimKeys {};

// A key that answers the serial-number request with a status word other
// than 9000 refused it, and the survey keeps the word; a key that did not
// answer at all, or failed otherwise, has none.
TEST_F(KeySurvey, RefusedSerialNumberRequestKeepsItsStatusWord) {
    struct Case {
        const char* what;
        json faults;
        std::optional<std::uint16_t> refused;
        const char* failure;
    };
    const Case cases[] = {
        {"file not found", {{"serialStatusWord", "6A82"}}, 0x6A82, "hidapi error: 27266"},
        {"wrong length", {{"serialStatusWord", "6700"}}, 0x6700, "hidapi error: 26368"},
        {"vendor channel cannot open",
         {{"unplugAfterOpens", 1}},
         std::nullopt,
         "hid::openDevice: unable to open hid device"},
        {"answers", json::object(), std::nullopt, ""},
    };
    std::vector<json> keys;
    for (const Case& c : cases) keys.push_back(key({{"faults", c.faults}}));
    plug(keys);

    const Fido::Survey survey = Fido::surveyKeys();

    ASSERT_EQ(survey.keys.size(), std::size(cases));
    for (std::size_t i = 0; i < survey.keys.size(); ++i) {
        const Case& c = cases[i];
        const Fido::SurveyedKey& k = survey.keys[i];
        EXPECT_EQ(k.refusedStatusWord, c.refused) << c.what;
        EXPECT_EQ(k.failure, c.failure) << c.what;
        EXPECT_EQ(k.device.has_value(), std::string(c.failure).empty()) << c.what;
    }
    expectAllClosed();
}

// When libfido2 cannot list the devices at all, both listings say so by
// throwing, whether the whole system fails or one device makes it fail; with
// that device gone, the keys are listed again.
TEST_F(KeySurvey, DeviceListThatFailsEndsEveryListing) {
    struct Case {
        const char* what;
        json scenario;
    };
    const Case cases[] = {
        {"scenario", {{"faults", {{"deviceListFails", true}}}, {"keys", {key()}}}},
        {"key", {{"keys", {key(), key({{"faults", {{"deviceListFails", true}}}})}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::loadScenario(c.scenario.dump());
        for (const bool survey : {false, true}) {
            try {
                if (survey)
                    Fido::surveyKeys();
                else
                    listKeys();
                ADD_FAILURE() << "no exception, survey " << survey;
            } catch (const Fido::Exception& e) {
                EXPECT_STREQ(e.what(), "fido_dev_info_manifest: FIDO_ERR_INTERNAL");
            }
        }
        EXPECT_EQ(fidotest::fidoOpens(0), 0u);
    }
    sim::unplug(1);
    EXPECT_EQ(Fido::surveyKeys().keys.size(), 1u);
}

}  // namespace

// A key with a PIN, pulled out after each report the survey of it takes: it
// is listed with its state, or named as not read, or as not opened; never
// left out, and never shown without a PIN (a key whose authenticatorGetInfo
// failed while libfido2 opened it could not be read: libfido2's fallback to
// U2F would make it look like one without a PIN, or like no key at all).
TEST_F(KeySurvey, KeyPulledOutAfterAnyReportIsNeverWithoutAPinNorLeftOut) {
    plug({key()});
    Fido::surveyKeys();
    const std::uint64_t reports = sim::counters(0).reportsOut;
    ASSERT_GE(reports, 8u);  // the open, the firmware, the serial number, the retries
    for (std::uint64_t cut = 1; cut <= reports; ++cut) {
        SCOPED_TRACE("pulled out after report " + std::to_string(cut));
        plug({key({{"faults", {{"unplugAfterReports", cut}}}})});
        const Fido::Survey survey = Fido::surveyKeys();
        ASSERT_EQ(survey.keys.size() + survey.unopened.size(), 1u);
        if (!survey.keys.empty()) {
            const Fido::SurveyedKey& k = survey.keys.front();
            if (k.device) {
                EXPECT_NE(k.state.status, PinNotSet);
                // The last report is the last answer: the state was read whole.
                EXPECT_EQ(k.state.status, cut == reports ? Ok : UnknownError) << k.state.failure;
            } else {
                EXPECT_FALSE(k.failure.empty());
            }
        }
        expectAllClosed();
    }
}
