// The simulated key through the hidapi functions, as the vendor channel
// talks to it: CTAPHID frames written and read by hand.
#include <gtest/gtest.h>
#include <hidapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "sim/Sim.h"

namespace {

using Report = std::array<unsigned char, 64>;
constexpr uint32_t kBroadcast = 0xFFFFFFFFu;

struct Message {
    uint32_t cid = 0;
    uint8_t cmd = 0;
    std::vector<unsigned char> data;
};

void put32(unsigned char* p, uint32_t v) {
    p[0] = v >> 24;
    p[1] = v >> 16;
    p[2] = v >> 8;
    p[3] = v;
}

uint32_t get32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Writes one message as 65-byte reports (report ID 0 first).
void send(hid_device* dev, uint32_t cid, uint8_t cmd, const std::vector<unsigned char>& data) {
    unsigned char out[65] = {};
    put32(out + 1, cid);
    out[5] = cmd;
    out[6] = data.size() >> 8;
    out[7] = data.size() & 0xFF;
    size_t sent = std::min<size_t>(57, data.size());
    std::copy(data.begin(), data.begin() + sent, out + 8);
    ASSERT_EQ(hid_write(dev, out, sizeof out), 65);
    for (uint8_t seq = 0; sent < data.size(); ++seq) {
        std::fill(std::begin(out), std::end(out), 0);
        put32(out + 1, cid);
        out[5] = seq;
        const size_t take = std::min<size_t>(59, data.size() - sent);
        std::copy(data.begin() + sent, data.begin() + sent + take, out + 6);
        sent += take;
        ASSERT_EQ(hid_write(dev, out, sizeof out), 65);
    }
}

// Reads one whole message for the channel, skipping other channels' reports.
Message receive(hid_device* dev, uint32_t cid) {
    Message m;
    Report r{};
    do {
        if (hid_read_timeout(dev, r.data(), r.size(), 1000) != 64) return m;
    } while (get32(r.data()) != cid || !(r[4] & 0x80));
    m.cid = cid;
    m.cmd = r[4];
    const size_t length = (size_t{r[5]} << 8) | r[6];
    m.data.assign(r.begin() + 7, r.begin() + 7 + std::min<size_t>(57, length));
    while (m.data.size() < length) {
        if (hid_read_timeout(dev, r.data(), r.size(), 1000) != 64) return Message{};
        if (get32(r.data()) != cid) continue;
        m.data.insert(m.data.end(), r.begin() + 5, r.begin() + 5 + std::min<size_t>(59, length - m.data.size()));
    }
    return m;
}

uint32_t allocateChannel(hid_device* dev) {
    const std::vector<unsigned char> nonce{1, 2, 3, 4, 5, 6, 7, 8};
    send(dev, kBroadcast, 0x86, nonce);
    const Message answer = receive(dev, kBroadcast);
    EXPECT_EQ(answer.cmd, 0x86);
    EXPECT_EQ(answer.data.size(), 17u);
    if (answer.data.size() != 17) return 0;
    EXPECT_TRUE(std::equal(nonce.begin(), nonce.end(), answer.data.begin()));
    return get32(answer.data.data() + 8);
}

const std::vector<unsigned char> kSerialApdu{0x00, 0xCA, 0x01, 0x81, 0x08};

class HidKey : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(hid_init(), 0); }
    void TearDown() override { hid_exit(); }
};

TEST_F(HidKey, SerialApduIsAnsweredWithTheSerialAnd9000) {
    struct Case {
        const char* key;
        std::vector<unsigned char> apdu;
        std::vector<unsigned char> answer;
    } cases[] = {
        {R"("serial": "0001E240")", kSerialApdu, {0x00, 0x01, 0xE2, 0x40, 0x90, 0x00}},
        {R"("serial": "0001E240")", {0x00, 0xA4, 0x04, 0x00}, {0x6D, 0x00}},
        {R"("serial": "0001E240", "faults": { "serialStatusWord": "6A82" })", kSerialApdu, {0x6A, 0x82}},
        {R"("serial": "")", kSerialApdu, {0x90, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        sim::loadScenario(std::string(R"({ "keys": [ { )") + c.key + " } ] }");
        hid_device* dev = hid_open_path("sim:0");
        ASSERT_NE(dev, nullptr);
        const uint32_t cid = allocateChannel(dev);
        ASSERT_NE(cid, 0u);
        send(dev, cid, 0xC1, c.apdu);
        const Message answer = receive(dev, cid);
        EXPECT_EQ(answer.cmd, 0xC1);
        EXPECT_EQ(answer.data, c.answer);
        hid_close(dev);
        EXPECT_EQ(sim::counters(0).ctaphid.at("VENDOR_C1"), 1u);
        EXPECT_EQ(sim::counters(0).openNow.at(sim::Opener::Hidapi), 0u);
    }
}

TEST_F(HidKey, SecondHandleOnTheSameKeySeesTheReportsOfTheFirstChannel) {
    sim::loadScenario(R"({ "keys": [ { "serial": "0A0B" }, { "serial": "0C0D" } ] })");
    hid_device* first = hid_open_path("sim:0");
    hid_device* second = hid_open_path("sim:0");
    hid_device* otherKey = hid_open_path("sim:1");
    ASSERT_TRUE(first && second && otherKey);

    const uint32_t cid = allocateChannel(first);
    send(first, cid, 0xC1, kSerialApdu);
    ASSERT_EQ(receive(first, cid).data, (std::vector<unsigned char>{0x0A, 0x0B, 0x90, 0x00}));

    // The second handle read nothing yet: it holds the INIT answer on the
    // broadcast channel and the answer on the first handle's channel.
    Report r{};
    ASSERT_EQ(hid_read_timeout(second, r.data(), r.size(), 0), 64);
    EXPECT_EQ(get32(r.data()), kBroadcast);
    EXPECT_EQ(r[4], 0x86);
    ASSERT_EQ(hid_read_timeout(second, r.data(), r.size(), 0), 64);
    EXPECT_EQ(get32(r.data()), cid);
    EXPECT_EQ(r[4], 0xC1);
    EXPECT_EQ(hid_read_timeout(second, r.data(), r.size(), 0), 0);
    EXPECT_EQ(hid_read_timeout(otherKey, r.data(), r.size(), 0), 0);  // another key sees nothing
    EXPECT_EQ(sim::counters(0).openNow.at(sim::Opener::Hidapi), 2u);

    hid_close(first);
    hid_close(second);
    hid_close(otherKey);
}

TEST_F(HidKey, ReadTimeOutsMoveTheVirtualClockInsteadOfWaiting) {
    sim::loadScenario(R"({ "keys": [ { "serial": "0001E240", "faults": { "ignoreVendorInit": true } } ] })");
    hid_device* dev = hid_open_path("sim:0");
    ASSERT_NE(dev, nullptr);
    const uint64_t start = sim::virtualTimeMs();

    send(dev, kBroadcast, 0x86, {1, 2, 3, 4, 5, 6, 7, 8});  // never answered through hidapi
    Report r{};
    EXPECT_EQ(hid_read_timeout(dev, r.data(), r.size(), 2000), 0);
    EXPECT_EQ(sim::virtualTimeMs() - start, 2000u);
    EXPECT_EQ(hid_read_timeout(dev, r.data(), r.size(), -1), 0);  // blocking: never hangs
    EXPECT_EQ(sim::virtualTimeMs() - start, 2000u);

    // The request then goes out on the broadcast channel, where this key
    // serves its vendor interface without a channel of its own.
    send(dev, kBroadcast, 0xC1, kSerialApdu);
    const Message answer = receive(dev, kBroadcast);
    EXPECT_EQ(answer.cmd, 0xC1);
    EXPECT_EQ(answer.data, (std::vector<unsigned char>{0x00, 0x01, 0xE2, 0x40, 0x90, 0x00}));
    // Any other command on the broadcast channel is still refused.
    send(dev, kBroadcast, 0x90, {0x04});
    EXPECT_EQ(receive(dev, kBroadcast).cmd, 0xBF);
    hid_close(dev);

    // A delayed answer moves the virtual clock by the delay (and sleeps for it).
    sim::loadScenario(R"({ "keys": [ { "faults": { "replyDelayMs": 3 } } ] })");
    dev = hid_open_path("sim:0");
    const uint64_t before = sim::virtualTimeMs();
    EXPECT_NE(allocateChannel(dev), 0u);
    EXPECT_EQ(sim::virtualTimeMs() - before, 3u);
    hid_close(dev);
}

TEST_F(HidKey, CredentialManagementRefusesRequestsWithoutAValidPinUvAuthParam) {
    sim::loadScenario(
        R"({ "keys": [ { "pin": "1234", "credentials": [ { "rpId": "a.example", "credentialId": "01" } ] } ] })");
    hid_device* dev = hid_open_path("sim:0");
    ASSERT_NE(dev, nullptr);
    const uint32_t cid = allocateChannel(dev);
    // enumerateRPsBegin, protocol 2, and a made-up 32-byte pinUvAuthParam, made at its full size at once
    const unsigned char head[] = {0xA3, 0x01, 0x02, 0x03, 0x02, 0x04, 0x58, 0x20};
    std::vector<unsigned char> forged(sizeof head + 32, 0xAB);
    std::copy(std::begin(head), std::end(head), forged.begin());
    const struct {
        std::vector<unsigned char> parameters;
        unsigned char status;
    } cases[] = {
        {{0xA1, 0x01, 0x02}, 0x36},  // no pinUvAuthParam: PUAT_REQUIRED
        {forged, 0x33},              // PIN_AUTH_INVALID
    };
    for (unsigned char command : {0x0A, 0x41}) {
        for (const auto& c : cases) {
            std::vector<unsigned char> request(1 + c.parameters.size());
            request[0] = command;
            std::copy(c.parameters.begin(), c.parameters.end(), request.begin() + 1);
            send(dev, cid, 0x90, request);
            const Message answer = receive(dev, cid);
            EXPECT_EQ(answer.cmd, 0x90);
            EXPECT_EQ(answer.data, (std::vector<unsigned char>{c.status}));
        }
    }
    hid_close(dev);
    EXPECT_EQ(sim::keyState(0).credentials.size(), 1u);
}

TEST_F(HidKey, CtaphidFramingReassemblesAndReportsErrors) {
    sim::loadScenario(R"({ "keys": [ {} ] })");
    hid_device* dev = hid_open_path("sim:0");
    ASSERT_NE(dev, nullptr);
    const uint32_t cid = allocateChannel(dev);
    const uint32_t other = allocateChannel(dev);
    ASSERT_NE(cid, other);

    std::vector<unsigned char> payload(300);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<unsigned char>(i);
    send(dev, cid, 0x81, payload);  // PING over six reports comes back whole
    Message answer = receive(dev, cid);
    EXPECT_EQ(answer.cmd, 0x81);
    EXPECT_EQ(answer.data, payload);

    send(dev, cid, 0x83, {0x00, 0x01, 0x00, 0x00});  // MSG: no U2F here
    EXPECT_EQ(receive(dev, cid).data, (std::vector<unsigned char>{0x6D, 0x00}));

    send(dev, cid, 0xC4, {});  // unknown command
    answer = receive(dev, cid);
    EXPECT_EQ(answer.cmd, 0xBF);
    EXPECT_EQ(answer.data, (std::vector<unsigned char>{0x01}));

    // A message begun on one channel keeps the key busy for the others, and a
    // continuation out of sequence ends it.
    unsigned char out[65] = {};
    put32(out + 1, cid);
    out[5] = 0x81;
    out[7] = 100;
    ASSERT_EQ(hid_write(dev, out, sizeof out), 65);
    send(dev, other, 0x81, {1});
    answer = receive(dev, other);
    EXPECT_EQ(answer.cmd, 0xBF);
    EXPECT_EQ(answer.data, (std::vector<unsigned char>{0x06}));
    out[5] = 1;  // sequence 1 where 0 is due
    ASSERT_EQ(hid_write(dev, out, sizeof out), 65);
    answer = receive(dev, cid);
    EXPECT_EQ(answer.cmd, 0xBF);
    EXPECT_EQ(answer.data, (std::vector<unsigned char>{0x04}));

    send(dev, 0x12345678, 0x81, {1});  // a channel never allocated
    answer = receive(dev, 0x12345678);
    EXPECT_EQ(answer.data, (std::vector<unsigned char>{0x0B}));

    sim::unplug(0);  // an unplugged key fails the open handle and further opens
    Report r{};
    EXPECT_EQ(hid_read_timeout(dev, r.data(), r.size(), 0), -1);
    EXPECT_EQ(hid_write(dev, out, sizeof out), -1);
    EXPECT_EQ(hid_open_path("sim:0"), nullptr);
    hid_close(dev);
    EXPECT_EQ(sim::counters(0).openNow.at(sim::Opener::Hidapi), 0u);
}

// unplugAfterReports: the key is pulled out right after its Nth input report,
// here the first frame of a two-frame answer. That frame is still read, as
// hidraw hands out what it queued; the rest of the answer never comes, the
// handle fails, and it counts as open until it is closed.
TEST_F(HidKey, UnplugAfterReportsPullsTheKeyOutAfterItsNthReport) {
    sim::loadScenario(R"({ "keys": [ { "faults": { "unplugAfterReports": 2 } } ] })");
    hid_device* dev = hid_open_path("sim:0");
    ASSERT_NE(dev, nullptr);
    const uint32_t cid = allocateChannel(dev);  // report 1
    ASSERT_NE(cid, 0u);
    EXPECT_TRUE(sim::keyState(0).plugged);

    send(dev, cid, 0x81, std::vector<unsigned char>(100, 0x5A));  // PING: answered in two frames
    Report r{};
    EXPECT_EQ(hid_read_timeout(dev, r.data(), r.size(), 0), 64);  // report 2, the first frame
    EXPECT_EQ(hid_read_timeout(dev, r.data(), r.size(), 0), -1);
    unsigned char out[65] = {};
    EXPECT_EQ(hid_write(dev, out, sizeof out), -1);
    EXPECT_EQ(hid_open_path("sim:0"), nullptr);
    EXPECT_FALSE(sim::keyState(0).plugged);
    EXPECT_EQ(sim::counters(0).reportsOut, 2u);
    EXPECT_EQ(sim::counters(0).openNow.at(sim::Opener::Hidapi), 1u);
    hid_close(dev);
    EXPECT_EQ(sim::counters(0).openNow.at(sim::Opener::Hidapi), 0u);
}

// A key has room for eight channels. Each new one takes the place of the one
// used longest ago, so a long session of opens and closes holds no more than
// eight, and a channel in use keeps its place however many are handed out.
TEST_F(HidKey, ChannelTableKeepsTheEightChannelsUsedLast) {
    sim::loadScenario(R"({ "keys": [ {} ] })");
    hid_device* dev = hid_open_path("sim:0");
    ASSERT_NE(dev, nullptr);
    const auto answersPing = [&](uint32_t cid) {
        send(dev, cid, 0x81, {7});
        return receive(dev, cid).cmd == 0x81;
    };

    const uint32_t kept = allocateChannel(dev);
    std::vector<uint32_t> handedOut;
    for (int i = 0; i < 10000; ++i) {
        handedOut.push_back(allocateChannel(dev));
        if (i % 5 == 0) {
            ASSERT_TRUE(answersPing(kept)) << "lost after " << i + 1 << " channels";
        }
    }
    // The last seven and the one used all along are held; the rest are gone.
    for (size_t i = handedOut.size() - 7; i < handedOut.size(); ++i) EXPECT_TRUE(answersPing(handedOut[i])) << i;
    for (size_t i : {size_t{0}, handedOut.size() / 2, handedOut.size() - 8}) {
        send(dev, handedOut[i], 0x81, {7});
        const Message refused = receive(dev, handedOut[i]);
        EXPECT_EQ(refused.cmd, 0xBF) << i;
        EXPECT_EQ(refused.data, (std::vector<unsigned char>{0x0B})) << i;
    }
    EXPECT_TRUE(answersPing(kept));
    hid_close(dev);
}

}  // namespace
