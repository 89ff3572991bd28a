// The channel against a simulated key: its own CTAPHID parser, channel
// allocation and vendor command, reached through the hidapi functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hid/HidChannel.h"
#include "sim/Sim.h"
#include "tests/hid/CaseName.h"

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes kSerialApdu{0x00, 0xCA, 0x01, 0x81, 0x08};

// One key with serial 0001E240 and the given faults.
void plugKey(const std::string& faults = "{}") {
    sim::loadScenario(R"({"keys": [{"vendorId": "0x1209", "serial": "0001E240", "faults": )" + faults + "}]}");
}

std::uint64_t count(const std::map<std::string, std::uint64_t>& counts, const std::string& name) {
    const auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
}

struct SimCase {
    const char* behaviour;
    std::string faults;
    Bytes request;
    std::int32_t result;
    std::string data;
};

std::ostream& operator<<(std::ostream& out, const SimCase& c) { return out << c.behaviour; }

class SimulatedKeyTable : public ::testing::TestWithParam<SimCase> {};

TEST_P(SimulatedKeyTable, KeyAnswersTheApduThroughItsOwnChannel) {
    const SimCase& c = GetParam();
    plugKey(c.faults);
    auto channel = hid::openDevice(sim::keyPath(0));
    ASSERT_NE(channel, nullptr);
    std::string response = "untouched";
    std::uint16_t statusWord = 0xBEEF;

    const std::int32_t result = channel->transact(c.request.data(), c.request.size(), response, &statusWord);

    EXPECT_EQ(result, c.result);
    if (c.result >= 0) {
        EXPECT_EQ(statusWord, c.result);
        EXPECT_EQ(response, c.data);
        EXPECT_NE(channel->channelId, 0xFFFFFFFFu);
        EXPECT_EQ(count(sim::counters(0).ctaphid, "INIT"), 1u);
        EXPECT_EQ(count(sim::counters(0).ctaphid, "VENDOR_C1"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulatedKeyTable,
                         ::testing::Values(SimCase{"serial APDU answered with the serial and 9000", "{}", kSerialApdu,
                                                   0x9000, std::string("\x00\x01\xE2\x40", 4)},
                                           SimCase{"serial APDU refused with a status word",
                                                   R"({"serialStatusWord": "6A82"})", kSerialApdu, 0x6A82, ""},
                                           SimCase{"request over three reports reassembled by the key", "{}",
                                                   Bytes(130, 0x42), 0x6D00, ""}),
                         [](const auto& info) { return caseName(info.param.behaviour); });

TEST(SimulatedKey, KeyIgnoringInitGetsTheRequestOnBroadcastAfter2000MsAndStillAnswers) {
    plugKey(R"({"ignoreVendorInit": true})");
    auto channel = hid::openDevice(sim::keyPath(0));
    ASSERT_NE(channel, nullptr);
    const std::uint64_t start = sim::virtualTimeMs();
    std::string response;
    std::uint16_t statusWord = 0;

    const std::int32_t result = channel->transact(kSerialApdu.data(), kSerialApdu.size(), response, &statusWord);

    EXPECT_EQ(result, 0x9000);
    EXPECT_EQ(response, std::string("\x00\x01\xE2\x40", 4));
    EXPECT_EQ(channel->channelId, 0xFFFFFFFFu);
    EXPECT_EQ(sim::virtualTimeMs() - start, 2000u);
    EXPECT_EQ(count(sim::counters(0).ctaphid, "INIT"), 0u);
    EXPECT_EQ(count(sim::counters(0).ctaphid, "VENDOR_C1"), 1u);
}

TEST(SimulatedKey, SecondTransactionKeepsTheChannelTheKeyAssigned) {
    plugKey();
    auto channel = hid::openDevice(sim::keyPath(0));
    ASSERT_NE(channel, nullptr);
    std::string response;
    std::uint16_t statusWord = 0;

    ASSERT_EQ(channel->transact(kSerialApdu.data(), kSerialApdu.size(), response, &statusWord), 0x9000);
    const std::uint32_t assigned = channel->channelId;
    ASSERT_EQ(channel->transact(kSerialApdu.data(), kSerialApdu.size(), response, &statusWord), 0x9000);

    EXPECT_EQ(channel->channelId, assigned);
    EXPECT_EQ(count(sim::counters(0).ctaphid, "INIT"), 2u);
    EXPECT_EQ(count(sim::counters(0).ctaphid, "VENDOR_C1"), 2u);
}

TEST(SimulatedKey, UnpluggedKeyGivesNoChannelAndFailsAnOpenOne) {
    plugKey();
    auto channel = hid::openDevice(sim::keyPath(0));
    ASSERT_NE(channel, nullptr);
    sim::unplug(0);
    std::string response = "untouched";

    EXPECT_EQ(channel->transact(kSerialApdu.data(), kSerialApdu.size(), response, nullptr), -127);
    EXPECT_EQ(response, "untouched");
    EXPECT_EQ(hid::openDevice(sim::keyPath(0)), nullptr);
    channel.reset();
    EXPECT_EQ(sim::counters(0).openNow.at(sim::Opener::Hidapi), 0u);
}

}  // namespace
