// The best-effort INIT exchange: which answers give the channel an ID of its
// own, and that no failure of it stops the request from going out.
#include <functional>

#include "tests/hid/CaseName.h"
#include "tests/hid/ChannelFixture.h"

namespace channel_test {
namespace {

using frames::initAnswer;
using frames::Nonce;
using scripted_hid::input;

constexpr std::uint32_t kWrongAssignment = 0x66666666u;

struct InitCase {
    const char* behaviour;
    // The key's side of the INIT exchange, given the nonce the channel sends.
    std::function<std::vector<Step>(const Nonce&)> exchange;
    std::uint32_t channelAfter;
    std::size_t initReads;  // reads made before the request goes out
};

std::ostream& operator<<(std::ostream& out, const InitCase& c) { return out << c.behaviour; }

Nonce flipped(Nonce nonce) {
    nonce[7] ^= 0x01;
    return nonce;
}

Bytes mutated(Bytes report, std::size_t at, unsigned char value) {
    report.at(at) = value;
    return report;
}

// The steps of one exchange, in order.
template <typename... Steps>
std::vector<Step> steps(Steps... each) {
    return {each...};
}

std::vector<InitCase> initCases() {
    using scripted_hid::write;
    const std::uint32_t b = frames::kBroadcast;
    return {
        {"matching answer assigns its channel ID",
         [](const Nonce& n) { return steps(write(), input(initAnswer(b, n, kAssigned))); }, kAssigned, 1},
        {"answer just inside 2000 ms is taken",
         [](const Nonce&) { return steps(write(), scripted_hid::initAnswer(kAssigned, 2000)); }, kAssigned, 1},
        {"key ignores INIT", [](const Nonce&) { return steps(write()); }, b, 1},
        {"INIT write fails", [](const Nonce&) { return steps(write(-1)); }, b, 0},
        {"INIT write is short", [](const Nonce&) { return steps(write(64)); }, b, 0},
        {"INIT read fails", [](const Nonce&) { return steps(write(), scripted_hid::readError()); }, b, 1},
        {"short INIT answer is not taken",
         [](const Nonce& n) {
             Bytes shortAnswer = initAnswer(b, n, kWrongAssignment);
             shortAnswer.resize(19);
             return steps(write(), input(shortAnswer));
         },
         b, 1},
        {"answer on another channel is skipped",
         [](const Nonce& n) {
             return steps(write(), input(initAnswer(kOther, n, kWrongAssignment)), input(initAnswer(b, n, kAssigned)));
         },
         kAssigned, 2},
        {"answer with another command is skipped",
         [](const Nonce& n) {
             return steps(write(), input(mutated(initAnswer(b, n, kWrongAssignment), 4, 0xC1)),
                          input(initAnswer(b, n, kAssigned)));
         },
         kAssigned, 2},
        {"answer with another length is skipped",
         [](const Nonce& n) {
             return steps(write(), input(mutated(initAnswer(b, n, kWrongAssignment), 6, 16)),
                          input(mutated(initAnswer(b, n, kWrongAssignment), 5, 1)), input(initAnswer(b, n, kAssigned)));
         },
         kAssigned, 3},
        {"answer with another nonce is skipped",
         [](const Nonce& n) {
             return steps(write(), input(initAnswer(b, flipped(n), kWrongAssignment)),
                          input(initAnswer(b, n, kAssigned)));
         },
         kAssigned, 2},
    };
}

class InitTableTest : public ChannelTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitTableTest, RequestGoesOutOnTheChannelTheInitExchangeLeaves) {
    const InitCase& c = GetParam();
    const Nonce nonce = frames::seedAndPredictNonce(Nonce{}, 99);  // a new channel's nonce is all zero
    HidChannel& channel = open(join(c.exchange(nonce), requestThen(frames::message(c.channelAfter, {0x90, 0x00}))));

    EXPECT_EQ(transact(channel, kSerialRequest).result, 0x9000);

    EXPECT_EQ(channel.channelId, c.channelAfter);
    ASSERT_FALSE(scripted_hid::written().empty());
    EXPECT_EQ(addressedTo(scripted_hid::written().back().bytes), c.channelAfter);
    EXPECT_EQ(scripted_hid::written().back().bytes[5], 0xC1);
    EXPECT_EQ(scripted_hid::readTimeouts().size(), c.initReads + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, InitTableTest, ::testing::ValuesIn(initCases()),
                         [](const auto& info) { return caseName(info.param.behaviour); });

TEST_F(ChannelTest, ReportsThatDoNotAnswerInitCannotStretchItBeyond2000MsInTotal) {
    // Non-matching reports every 1500 ms: the second read may wait only for
    // what is left of the 2000 ms, and the request follows at once.
    const Bytes foreign = frames::initial(kOther, 0x86, 17, {});
    HidChannel& channel = open(join({scripted_hid::write(), input(foreign, 1500), input(foreign, 1500)},
                                    requestThen(frames::message(frames::kBroadcast, {0x90, 0x00}))));
    const std::uint64_t start = virtual_clock::nowMs();

    EXPECT_EQ(transact(channel, kSerialRequest).result, 0x9000);

    const auto& timeouts = scripted_hid::readTimeouts();
    ASSERT_GE(timeouts.size(), 2u);
    EXPECT_EQ(timeouts[0], 2000);
    EXPECT_EQ(timeouts[1], 500);
    ASSERT_EQ(scripted_hid::written().size(), 2u);
    EXPECT_EQ(scripted_hid::written()[1].atMs - start, 2000u);
}

TEST_F(ChannelTest, DeviceFloodingForeignReportsEndsInitAt2000MsAndTheResponseAtTheBudget) {
    // A report for another channel every millisecond, for 10 seconds.
    std::vector<Step> script{scripted_hid::write()};
    for (int i = 0; i < 10000; ++i) script.push_back(input(frames::initial(kOther, 0xC1, 2, {0x90, 0x00}), 1));
    HidChannel& channel = open(script);
    const std::uint64_t start = virtual_clock::nowMs();

    const Outcome outcome = transact(channel, kSerialRequest);

    EXPECT_EQ(outcome.result, -5);
    EXPECT_EQ(outcome.response, kUntouched);
    EXPECT_EQ(channel.channelId, frames::kBroadcast);
    ASSERT_EQ(scripted_hid::written().size(), 2u);
    EXPECT_EQ(scripted_hid::written()[1].atMs - start, 2000u);
    // The budget is counted down in single-precision seconds, so thousands of
    // 1 ms steps may end it a few milliseconds off.
    EXPECT_NEAR(static_cast<double>(virtual_clock::nowMs() - start), 7000.0, 10.0);
}

TEST_F(ChannelTest, ResponseBudgetOfFiveSecondsSpansAllReadsAndEndsWithoutAZeroTimeoutRead) {
    // A report for another channel every 500 ms: each read may wait only for
    // what is left of the 5 seconds, and none is made once nothing is left.
    std::vector<Step> script = join(initAssigns(), {scripted_hid::write()});
    for (int i = 0; i < 20; ++i) script.push_back(input(frames::initial(kOther, 0xC1, 2, {0x90, 0x00}), 500));
    HidChannel& channel = open(script);
    const std::uint64_t start = virtual_clock::nowMs();

    EXPECT_EQ(transact(channel, kSerialRequest).result, -5);

    std::vector<int> expected{2000};
    for (int left = 5000; left > 0; left -= 500) expected.push_back(left);
    EXPECT_EQ(scripted_hid::readTimeouts(), expected);
    EXPECT_EQ(virtual_clock::nowMs() - start, 5000u);
    EXPECT_EQ(scripted_hid::unreadInputs(), 10u);
}

}  // namespace
}  // namespace channel_test
