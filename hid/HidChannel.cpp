#include "hid/HidChannel.h"

#include <hidapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/Platform.h"

namespace {

// CTAPHID over 64-byte HID reports. hidapi takes output reports with the
// report ID 0 in front and hands input reports back without it.
constexpr std::size_t kOutputReportSize = 65;
constexpr std::size_t kInputReportSize = 64;
constexpr unsigned char kPadding = 0xEE;

constexpr unsigned char kFrameInit = 0x80;  // set in the command byte of an initial frame
constexpr unsigned char kCmdInit = 0x86;
constexpr unsigned char kCmdVendor = 0xC1;
constexpr unsigned char kCmdError = 0xBF;

constexpr std::size_t kInitRequestPayload = 8;    // the nonce
constexpr std::size_t kInitResponsePayload = 17;  // nonce, channel ID, versions, capabilities

// Request data per report: 57 bytes in the initial one, 59 in each
// continuation. Sequence numbers are one byte with bit 7 clear, so at most
// 128 continuations: 57 + 128 * 59 = 7609 bytes.
constexpr std::size_t kInitialData = 57;
constexpr std::size_t kContinuationData = 59;
constexpr std::size_t kMaxRequest = kInitialData + 128 * kContinuationData;
constexpr std::size_t kMaxResponse = 4096;

constexpr std::uint64_t kInitBudgetMs = 2000;  // per read, and for the whole INIT exchange
constexpr float kResponseBudgetSeconds = 5.0f;

using hid::kErrInvalidSeq;
using hid::kErrMsgTimeout;
using hid::kErrOther;

void putU32(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

std::uint32_t getU32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
           static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

std::size_t getU16(const unsigned char* at) { return static_cast<std::size_t>(at[0]) << 8 | at[1]; }

// Fills a report's payload field with `count` bytes of data (none when
// count is 0) and pads the rest of the field.
void fillField(unsigned char* field, std::size_t fieldSize, const unsigned char* data, std::size_t count) {
    if (count > 0) std::memcpy(field, data, count);
    std::memset(field + count, kPadding, fieldSize - count);
}

bool writeReport(hid_device* handle, const unsigned char* report) {
    return hid_write(handle, report, kOutputReportSize) == static_cast<int>(kOutputReportSize);
}

// Best-effort INIT exchange. On a matching answer the channel takes the newly
// assigned channel ID; every failure leaves it as it was. Reports that do not
// answer this INIT are skipped, but never past 2000 ms from the write, so a
// device that keeps sending other reports cannot hold the exchange open.
void allocateChannel(HidChannel& channel, unsigned char* out, unsigned char* in) {
    if (channel.handle == nullptr) return;
    const std::uint32_t sentOn = channel.channelId;
    out[0] = 0x00;
    putU32(out + 1, sentOn);
    out[5] = kCmdInit;
    out[6] = 0x00;
    out[7] = static_cast<unsigned char>(kInitRequestPayload);
    fillField(out + 8, kOutputReportSize - 8, channel.nonce.data(), channel.nonce.size());

    const std::uint64_t start = platform::tickCountMs();
    if (!writeReport(channel.handle, out)) return;
    for (;;) {
        const std::uint64_t elapsed = platform::tickCountMs() - start;
        if (elapsed >= kInitBudgetMs) return;
        const int timeoutMs = static_cast<int>(kInitBudgetMs - elapsed);
        if (hid_read_timeout(channel.handle, in, kInputReportSize, timeoutMs) != static_cast<int>(kInputReportSize))
            return;
        if (getU32(in) == sentOn && in[4] == kCmdInit && getU16(in + 5) == kInitResponsePayload &&
            std::memcmp(in + 7, channel.nonce.data(), channel.nonce.size()) == 0) {
            channel.channelId = getU32(in + 15);
            return;
        }
    }
}

// Splits the request into an initial report and its continuations, all
// addressed to `channelId`, and writes them in order.
bool sendRequest(hid_device* handle, std::uint32_t channelId, const unsigned char* request, std::size_t length,
                 unsigned char* out) {
    if (handle == nullptr) return false;
    out[0] = 0x00;
    putU32(out + 1, channelId);
    out[5] = kCmdVendor;
    out[6] = static_cast<unsigned char>(length >> 8);
    out[7] = static_cast<unsigned char>(length);
    std::size_t sent = std::min(length, kInitialData);
    fillField(out + 8, kOutputReportSize - 8, request, sent);
    if (!writeReport(handle, out)) return false;

    for (unsigned char sequence = 0; sent < length; ++sequence) {
        const std::size_t count = std::min(length - sent, kContinuationData);
        out[5] = sequence;
        fillField(out + 6, kOutputReportSize - 6, request + sent, count);
        if (!writeReport(handle, out)) return false;
        sent += count;
    }
    return true;
}

// Reads the reports of one response under a single time budget, measured on
// the monotonic tick counter, and hands back only those for our channel.
class ResponseReader {
public:
    ResponseReader(hid_device* handle, std::uint32_t channelId, unsigned char* in)
        : handle_(handle), channelId_(channelId), in_(in), lastTick_(platform::tickCountMs()) {}

    // 0 with the next report for the channel in the input buffer, or a
    // negative result when the budget runs out or a read fails.
    std::int32_t next() {
        for (;;) {
            if (!(budgetSeconds_ > 0.0f)) return kErrMsgTimeout;
            if (handle_ == nullptr) return kErrOther;
            const int timeoutMs = static_cast<int>(budgetSeconds_ * 1000.0f);
            const int got = hid_read_timeout(handle_, in_, kInputReportSize, timeoutMs);
            if (got == -1) return kErrOther;
            if (got != static_cast<int>(kInputReportSize)) return kErrMsgTimeout;
            const std::uint64_t now = platform::tickCountMs();
            budgetSeconds_ -= static_cast<float>(now - lastTick_) / 1000.0f;
            lastTick_ = now;
            if (getU32(in_) == channelId_) return 0;
        }
    }

private:
    hid_device* handle_;
    std::uint32_t channelId_;
    unsigned char* in_;
    float budgetSeconds_ = kResponseBudgetSeconds;
    std::uint64_t lastTick_;
};

}  // namespace

HidChannel::HidChannel(const std::string& devicePath) : path(devicePath) {
    handle = hid_open_path(path.c_str());
    if (handle == nullptr) throw std::runtime_error("Cant open path");
}

HidChannel::~HidChannel() {
    if (handle != nullptr) hid_close(handle);
}

// One exchange of the CTAPHID vendor command 0xC1 carrying `request` (an
// ISO 7816 APDU): a best-effort INIT exchange (CTAPHID_INIT, 0x86) that may
// give the channel a channel ID of its own, the request in 65-byte output
// reports, and the response reassembled from 64-byte input reports.
//
// On success the result is the status word SW1 * 256 + SW2, the last two
// bytes of the response message. With a `statusWord` output the word is
// stored there and `response` receives the message without it; without one,
// `response` receives the whole message. On failure the result is negative
// and neither output is touched:
//
//   0 .. 65535   success: the status word
//   -127         (ERR_OTHER) no open device; a request longer than 7609
//                bytes (nothing is sent); a report not written in full; a
//                read failed; an ERROR frame with code 0; a response whose
//                command is not 0xC1 (a keep-alive included), after the whole
//                message was read; a message shorter than 2 bytes
//   -5           (ERR_MSG_TIMEOUT) the 5-second response budget ran out, or a
//                read returned neither 64 bytes nor -1 (time-out, short report)
//   -4           (ERR_INVALID_SEQ) while collecting continuation reports: an
//                initial frame on the channel, or an unexpected sequence number
//   -1 .. -255   the key sent an ERROR frame (0xBF) with CTAPHID error code N:
//                the result is -N (so codes 4 and 5 look like -4 and -5)
//
// Reports for other channel IDs are skipped throughout, as are continuation
// frames before the initial response frame. A response length above 4096 is
// cut to 4096 bytes and the reports beyond it are left unread.
std::int32_t HidChannel::transact(const unsigned char* request, std::size_t length, std::string& response,
                                  std::uint16_t* statusWord) {
    if (length > kMaxRequest) return kErrOther;

    // A fresh nonce from the C library's generator, which is never seeded.
    // NOLINTNEXTLINE(cert-msc30-c,cert-msc50-cpp): the nonce only pairs the INIT answer with its request
    for (unsigned char& byte : nonce) byte ^= static_cast<unsigned char>(std::rand() >> 3);

    unsigned char out[kOutputReportSize];
    unsigned char in[kInputReportSize];
    unsigned char message[kMaxResponse];

    allocateChannel(*this, out, in);
    if (!sendRequest(handle, channelId, request, length, out)) return kErrOther;

    ResponseReader reader(handle, channelId, in);
    for (;;) {
        if (const std::int32_t failed = reader.next()) return failed;
        if ((in[4] & kFrameInit) != 0) break;  // a stray continuation frame otherwise
    }
    const unsigned char command = in[4];
    if (command == kCmdError) return in[7] != 0 ? -static_cast<std::int32_t>(in[7]) : kErrOther;

    const std::size_t total = std::min(getU16(in + 5), kMaxResponse);
    std::size_t received = std::min(total, kInitialData);
    std::memcpy(message, in + 7, received);

    for (unsigned char expected = 0; received < total; ++expected) {
        if (const std::int32_t failed = reader.next()) return failed;
        if ((in[4] & kFrameInit) != 0 || in[4] != expected) return kErrInvalidSeq;
        const std::size_t count = std::min(total - received, kContinuationData);
        std::memcpy(message + received, in + 5, count);
        received += count;
    }

    if (command != kCmdVendor || total < 2) return kErrOther;
    const std::uint16_t word = static_cast<std::uint16_t>(message[total - 2] << 8 | message[total - 1]);
    if (statusWord != nullptr) {
        *statusWord = word;
        response.assign(reinterpret_cast<const char*>(message), total - 2);
    } else {
        response.assign(reinterpret_cast<const char*>(message), total);
    }
    return word;
}

namespace hid {

std::unique_ptr<HidChannel> openDevice(const std::string& path) {
    try {
        return std::make_unique<HidChannel>(path);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

}  // namespace hid
