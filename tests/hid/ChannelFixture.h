#pragma once
// Shared pieces of the channel tests: a channel on the scripted device and
// one transaction whose outputs start as sentinels, so untouched outputs show.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidChannel.h"
#include "tests/hid/Frames.h"
#include "tests/hid/ScriptedHid.h"
#include "tests/hid/VirtualClock.h"

namespace channel_test {

using frames::Bytes;
using scripted_hid::Step;

constexpr std::uint32_t kAssigned = 0x0A0B0C0Du;
constexpr std::uint32_t kOther = 0x11223344u;
constexpr const char* kUntouched = "untouched";
constexpr std::uint16_t kUntouchedWord = 0xBEEF;

inline const Bytes kSerialRequest{0x00, 0xCA, 0x01, 0x81, 0x08};

struct Outcome {
    std::int32_t result = 0;
    std::string response = kUntouched;
    std::uint16_t statusWord = kUntouchedWord;
};

inline Outcome transact(HidChannel& channel, const Bytes& request, bool withStatusWord = true) {
    Outcome outcome;
    outcome.result = channel.transact(request.data(), request.size(), outcome.response,
                                      withStatusWord ? &outcome.statusWord : nullptr);
    return outcome;
}

inline std::vector<Step> join(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The key takes the INIT request and answers it with channel kAssigned.
inline std::vector<Step> initAssigns(std::uint32_t assigned = kAssigned) {
    return {scripted_hid::write(), scripted_hid::initAnswer(assigned)};
}

// The key takes a one-report request and sends `answer`.
inline std::vector<Step> requestThen(const std::vector<Step>& answer) { return join({scripted_hid::write()}, answer); }

// Bytes 1..4 of a written report: the channel ID it was addressed to.
inline std::uint32_t addressedTo(const Bytes& report) {
    return static_cast<std::uint32_t>(report.at(1)) << 24 | static_cast<std::uint32_t>(report.at(2)) << 16 |
           static_cast<std::uint32_t>(report.at(3)) << 8 | report.at(4);
}

class ChannelTest : public ::testing::Test {
protected:
    // Loads the script and opens a channel on it.
    HidChannel& open(std::vector<Step> script) {
        scripted_hid::reset(std::move(script));
        channel_ = hid::openDevice("/dev/hidraw-scripted");
        if (!channel_) throw std::runtime_error("scripted device did not open");
        return *channel_;
    }
    void TearDown() override {
        channel_.reset();
        EXPECT_EQ(scripted_hid::openDevices(), 0);
        EXPECT_EQ(scripted_hid::foreignHandleCalls(), 0);
    }

    std::unique_ptr<HidChannel> channel_;
};

}  // namespace channel_test
