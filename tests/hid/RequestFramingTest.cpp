// The reports the channel writes: the INIT request and the request message
// split into an initial report and continuations, byte for byte.
#include "tests/hid/ChannelFixture.h"

namespace channel_test {
namespace {

using frames::Nonce;

// Fills a report up to the 65 bytes handed to hid_write: the report ID and 64 bytes of frame. The
// head must not be longer than that, because resize would cut it silently.
Bytes withPadding(Bytes head) {
    head.resize(65, 0xEE);
    return head;
}

TEST_F(ChannelTest, SerialRequestGoesOutAsInitOnBroadcastThenOneReportOnAssignedChannel) {
    HidChannel& channel = open(join(initAssigns(), requestThen(frames::message(kAssigned, {0x90, 0x00}))));
    // Seeding has to come after open() and directly before transact(): a call to rand() in between
    // would shift the sequence and the predicted nonce would no longer match.
    const Nonce nonce = frames::seedAndPredictNonce(channel.nonce, 4711);

    const Outcome outcome = transact(channel, kSerialRequest);

    ASSERT_EQ(outcome.result, 0x9000);
    const auto& written = scripted_hid::written();
    ASSERT_EQ(written.size(), 2u);
    // Report ID 0, the broadcast channel, command 0x86 and big-endian length 8, the size of the
    // nonce that follows.
    Bytes init{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x86, 0x00, 0x08};
    init.insert(init.end(), nonce.begin(), nonce.end());
    EXPECT_EQ(written[0].bytes, withPadding(init));
    EXPECT_EQ(written[1].bytes,
              withPadding({0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0xC1, 0x00, 0x05, 0x00, 0xCA, 0x01, 0x81, 0x08}));
    EXPECT_EQ(channel.nonce, nonce);
}

TEST_F(ChannelTest, NextTransactionSendsInitOnAssignedChannelWithNonceAdvancedFromThePrevious) {
    const Bytes ok{0x90, 0x00};
    // The second INIT answer is assembled when it is read, from the INIT request last written, so
    // the script needs neither the nonce nor the channel in advance.
    HidChannel& channel = open(join(join(initAssigns(0x01020304u), requestThen(frames::message(0x01020304u, ok))),
                                    join({scripted_hid::write(), scripted_hid::initAnswer(0x05060708u)},
                                         requestThen(frames::message(0x05060708u, ok)))));
    const Nonce first = frames::seedAndPredictNonce(channel.nonce, 1);
    ASSERT_EQ(transact(channel, kSerialRequest).result, 0x9000);
    // The new nonce is the previous one XORed with fresh random bytes, so the prediction starts
    // from first rather than from zero. Reseeding with 2 makes the second transaction independent
    // of how many random numbers the first one drew.
    const Nonce second = frames::seedAndPredictNonce(first, 2);
    ASSERT_EQ(transact(channel, kSerialRequest).result, 0x9000);

    const auto& written = scripted_hid::written();
    ASSERT_EQ(written.size(), 4u);
    Bytes init{0x00, 0x01, 0x02, 0x03, 0x04, 0x86, 0x00, 0x08};
    init.insert(init.end(), second.begin(), second.end());
    EXPECT_EQ(written[2].bytes, withPadding(init));
    EXPECT_EQ(addressedTo(written[3].bytes), 0x05060708u);
    EXPECT_EQ(channel.channelId, 0x05060708u);
}

// Request lengths around the report boundaries. Every report is 65 bytes:
// report ID 0 and the channel ID; the initial one then 0xC1 and the length,
// each continuation its sequence number; then data and 0xEE padding.
struct Split {
    std::size_t length;
    // Reports of the request message alone; the INIT report comes on top of them.
    std::size_t reports;
};

class RequestSplitTest : public ChannelTest, public ::testing::WithParamInterface<Split> {};

TEST_P(RequestSplitTest, RequestIsCutInto57ThenUpTo59BytesWithSequenceNumbersAndPadding) {
    const Split split = GetParam();
    std::vector<Step> script = initAssigns();
    // One write step per expected report holds the answer back until the whole request is out. If
    // the channel wrote fewer reports, its reads would time out instead of finding the answer.
    for (std::size_t i = 0; i < split.reports; ++i) script.push_back(scripted_hid::write());
    HidChannel& channel = open(join(script, frames::message(kAssigned, {0x90, 0x00})));
    const Bytes request = frames::pattern(split.length);

    ASSERT_EQ(transact(channel, request).result, 0x9000);

    const auto& written = scripted_hid::written();
    ASSERT_EQ(written.size(), 1 + split.reports);
    Bytes carried;
    for (std::size_t i = 1; i < written.size(); ++i) {
        const Bytes& report = written[i].bytes;
        ASSERT_EQ(report.size(), 65u);
        EXPECT_EQ(report[0], 0x00);
        EXPECT_EQ(addressedTo(report), kAssigned);
        // Data in a continuation starts after the report ID, four channel bytes and the sequence
        // number. The initial report has two length bytes more, hence 8.
        std::size_t dataAt = 6;
        if (i == 1) {
            EXPECT_EQ(report[5], 0xC1);
            EXPECT_EQ(report[6] << 8 | report[7], static_cast<int>(split.length));
            dataAt = 8;
        } else {
            // written[0] is INIT and written[1] the initial report, so written[2] is the first
            // continuation and carries sequence number 0.
            EXPECT_EQ(report[5], i - 2) << "sequence number of report " << i;
        }
        // Room is 65 - 8 = 57 bytes in the initial report and 65 - 6 = 59 in a continuation. A
        // length of 117 gives counts of 57, 59 and 1, and the last report ends in 58 padding
        // bytes.
        const std::size_t count = std::min(65 - dataAt, split.length - carried.size());
        carried.insert(carried.end(), report.begin() + dataAt, report.begin() + dataAt + count);
        EXPECT_EQ(Bytes(report.begin() + dataAt + count, report.end()), Bytes(65 - dataAt - count, 0xEE))
            << "padding of report " << i;
    }
    EXPECT_EQ(carried, request);
}

// 57 and 58 lie on either side of the first boundary, 116 = 57 + 59 and 117 on either side of the
// second. 7609 = 57 + 128 * 59 is the largest message, using sequence numbers 0 to 127. Length 0
// still takes one report, to carry the command and the length.
INSTANTIATE_TEST_SUITE_P(Lengths, RequestSplitTest,
                         ::testing::Values(Split{0, 1}, Split{5, 1}, Split{57, 1}, Split{58, 2}, Split{116, 2},
                                           Split{117, 3}, Split{7609, 129}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.length); });

TEST_F(ChannelTest, FiftyEightByteRequestSendsSequenceZeroWithOneByteAnd58PaddingBytes) {
    HidChannel& channel = open(join(join(initAssigns(), {scripted_hid::write(), scripted_hid::write()}),
                                    frames::message(kAssigned, {0x90, 0x00})));
    const Bytes request = frames::pattern(58);

    ASSERT_EQ(transact(channel, request).result, 0x9000);

    ASSERT_EQ(scripted_hid::written().size(), 3u);
    EXPECT_EQ(scripted_hid::written()[2].bytes, withPadding({0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, request[57]}));
}

TEST_F(ChannelTest, RequestBeyond7609BytesFailsWithoutWritingAnything) {
    // An empty script is enough, since the length must be refused before any traffic. The
    // unchanged nonce and the empty list of timeouts show that not even INIT was begun.
    HidChannel& channel = open({});
    const Nonce before = channel.nonce;

    const Outcome outcome = transact(channel, frames::pattern(7610));

    EXPECT_EQ(outcome.result, -127);
    EXPECT_EQ(outcome.response, kUntouched);
    EXPECT_EQ(outcome.statusWord, kUntouchedWord);
    EXPECT_TRUE(scripted_hid::written().empty());
    EXPECT_TRUE(scripted_hid::readTimeouts().empty());
    EXPECT_EQ(channel.nonce, before);
}

}  // namespace
}  // namespace channel_test
