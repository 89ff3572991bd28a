// What the channel makes of the reports a key sends back: reassembly, the
// status word, and every failure result, with outputs untouched on failure.
#include "tests/hid/CaseName.h"
#include "tests/hid/ChannelFixture.h"

namespace channel_test {
namespace {

using frames::concat;
using frames::continuation;
using frames::initial;
using frames::message;
using frames::pattern;
using scripted_hid::input;

struct ResponseCase {
    const char* behaviour;
    std::vector<Step> afterInit;  // the key's side once it has assigned kAssigned
    // The status word when the transaction succeeds, or a negative failure code. The test uses the
    // sign to decide whether outputs must be filled in or untouched.
    std::int32_t result;
    Bytes data;                  // the response data expected on success
    // Counted in steps other than writes. The default 0 also demands that the channel reads
    // everything the script offers.
    std::size_t leftUnread = 0;  // input steps the channel must not read
};

std::ostream& operator<<(std::ostream& out, const ResponseCase& c) { return out << c.behaviour; }

Bytes statusOk(const Bytes& data) { return concat(data, {0x90, 0x00}); }

std::vector<ResponseCase> responseCases() {
    const Bytes serial = pattern(8, 3);
    // Sent as an initial report and 84 continuations. 4096 bytes are reached after 57 + 69 * 59 =
    // 4128, so 84 - 69 = 15 reports stay unread. Bytes 4094 and 4095 of the pattern are 0x35 and
    // 0x3C, making the expected result 0x353C, and the 4094 bytes before them are the data.
    const Bytes long5000 = pattern(5000, 9);
    // Longer than the 57 bytes of an initial report, so cases built on it need a continuation. In
    // the interleaving case, length 60 is 57 bytes plus three: partial[57] and the status word,
    // which leaves 58 bytes of data. With a status word added, the 102 bytes sent under command
    // 0x83 fill two reports, and both must be read before the refusal.
    const Bytes partial = pattern(100);
    return {
        {"serial answer in one report", requestThen(message(kAssigned, statusOk(serial))), 0x9000, serial},
        {"57-byte message fits the initial report", requestThen(message(kAssigned, concat(pattern(55), {0x6A, 0x82}))),
         0x6A82, pattern(55)},
        {"58-byte message needs one continuation", requestThen(message(kAssigned, statusOk(pattern(56)))), 0x9000,
         pattern(56)},
        {"length 5000 is cut to 4096, status word from bytes 4094 and 4095, later reports unread",
         requestThen(message(kAssigned, long5000)), long5000[4094] << 8 | long5000[4095],
         Bytes(long5000.begin(), long5000.begin() + 4094), 84 - 69},
        {"2-byte message gives empty data and the status word",
         requestThen(message(kAssigned, {0x63, 0xC2})),
         0x63C2,
         {}},
        {"other channels and stray continuations before the answer are skipped",
         requestThen(join({input(initial(kOther, 0xBF, 1, {0x0B})), input(continuation(kAssigned, 0, pattern(59))),
                           input(initial(frames::kBroadcast, 0xC1, 2, {0x6F, 0x00}))},
                          message(kAssigned, statusOk(serial)))),
         0x9000, serial},
        {"another channel between continuations is skipped",
         requestThen({input(initial(kAssigned, 0xC1, 60, Bytes(partial.begin(), partial.begin() + 57))),
                      input(continuation(kOther, 1, pattern(59))),
                      input(continuation(kAssigned, 0, {partial[57], 0x90, 0x00}))}),
         0x9000, Bytes(partial.begin(), partial.begin() + 58)},

        {"ERROR frame with code 0x0B", requestThen({input(initial(kAssigned, 0xBF, 1, {0x0B}))}), -11, {}},
        {"ERROR frame with code 0xFF", requestThen({input(initial(kAssigned, 0xBF, 1, {0xFF}))}), -255, {}},
        {"ERROR frame with code 0", requestThen({input(initial(kAssigned, 0xBF, 1, {0x00}))}), -127, {}},
        {"keep-alive before the answer",
         requestThen(join({input(initial(kAssigned, 0xBB, 1, {0x01}))}, message(kAssigned, statusOk(serial)))),
         -127,
         {},
         1},
        {"other command read in full, then refused",
         requestThen(message(kAssigned, statusOk(partial), 0x83)),
         -127,
         {}},
        {"1-byte message", requestThen(message(kAssigned, {0x90})), -127, {}},
        {"empty message", requestThen(message(kAssigned, {})), -127, {}},
        {"no answer", requestThen({}), -5, {}},
        {"short report", requestThen({input(Bytes(63, 0))}), -5, {}},
        {"read failure", requestThen({scripted_hid::readError()}), -127, {}},
        {"request report not written in full", {scripted_hid::write(64)}, -127, {}},
        {"continuation out of sequence",
         requestThen({input(initial(kAssigned, 0xC1, 100, pattern(57))), input(continuation(kAssigned, 1, {}))}),
         -4,
         {}},
        {"initial frame where a continuation belongs",
         requestThen(join({input(initial(kAssigned, 0xC1, 100, pattern(57)))}, message(kAssigned, {0x90, 0x00}))),
         -4,
         {}},
        {"continuation missing", requestThen({input(initial(kAssigned, 0xC1, 100, pattern(57)))}), -5, {}},
    };
}

class ResponseTableTest : public ChannelTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(ResponseTableTest, ResultDataAndStatusWordMatchTheReportsReceived) {
    const ResponseCase& c = GetParam();
    // The INIT steps come first, so each case starts with kAssigned in force and its reports can
    // be addressed to that channel.
    HidChannel& channel = open(join(initAssigns(), c.afterInit));

    const Outcome outcome = transact(channel, kSerialRequest);

    EXPECT_EQ(outcome.result, c.result);
    if (c.result >= 0) {
        EXPECT_EQ(outcome.statusWord, c.result);
        // Building the string from a range keeps zero bytes inside the data; building it from a
        // character pointer would stop at the first one.
        EXPECT_EQ(outcome.response, std::string(c.data.begin(), c.data.end()));
    } else {
        // An ERROR frame's code comes back negated, for example 0x0B as -11, while code 0 gives
        // -127, since negating it would not yield a negative result. In all failures both outputs
        // must still hold the values they had before the call.
        EXPECT_EQ(outcome.statusWord, kUntouchedWord);
        EXPECT_EQ(outcome.response, kUntouched);
    }
    EXPECT_EQ(scripted_hid::unreadInputs(), c.leftUnread);
    // A failed response must not cost the channel the ID it gained from INIT; the next transaction
    // sends its own INIT on it.
    EXPECT_EQ(channel.channelId, kAssigned);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResponseTableTest, ::testing::ValuesIn(responseCases()),
                         [](const auto& info) { return caseName(info.param.behaviour); });

TEST_F(ChannelTest, WithoutStatusWordOutputTheResponseKeepsItsLastTwoBytes) {
    const Bytes answer = statusOk(pattern(8));
    HidChannel& channel = open(join(initAssigns(), requestThen(message(kAssigned, answer))));

    // The last argument leaves out the status word output. The two bytes 0x90 0x00 then stay at
    // the end of the response, ten bytes in all, while the result still reports them as 0x9000.
    const Outcome outcome = transact(channel, kSerialRequest, false);

    EXPECT_EQ(outcome.result, 0x9000);
    EXPECT_EQ(outcome.response, std::string(answer.begin(), answer.end()));
}

TEST_F(ChannelTest, ChannelStaysUsableAfterAFailedTransaction) {
    // Each transaction opens with its own INIT exchange, so the script needs a second write and
    // INIT answer after the ERROR frame. That answer copies channel and nonce from the newest INIT
    // request and therefore matches without a predicted nonce.
    HidChannel& channel = open(join(join(initAssigns(), requestThen({input(initial(kAssigned, 0xBF, 1, {0x06}))})),
                                    join({scripted_hid::write(), scripted_hid::initAnswer(kAssigned)},
                                         requestThen(message(kAssigned, {0x90, 0x00})))));

    EXPECT_EQ(transact(channel, kSerialRequest).result, -6);
    const Outcome second = transact(channel, kSerialRequest);

    EXPECT_EQ(second.result, 0x9000);
    // The second answer is only a status word, so its data is empty; anything left over from the
    // failed transaction would show up here.
    EXPECT_EQ(second.response, "");
}

}  // namespace
}  // namespace channel_test
