// libFuzzer target: arbitrary report sequences from a scripted device,
// against one or two transactions of the channel. The input is a request
// length, then the shape of the device's script; see script().
// Any broken rule of the channel's results aborts the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hid/HidChannel.h"
#include "tests/hid/ScriptedHid.h"
#include "tests/hid/VirtualClock.h"

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    scripted_hid::Report bytes(std::size_t count) {
        scripted_hid::Report out;
        while (out.size() < count && at_ < size_) out.push_back(data_[at_++]);
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Delays around the channel's time limits: INIT 2000 ms, response 5000 ms.
constexpr std::uint64_t kDelays[8] = {0, 1, 10, 499, 500, 1999, 2000, 5001};

// One record: a control byte, then the bytes it takes. Bits 0-2 give the
// kind of input, bits 3-5 its delay, bit 6 a write the device expects before
// it (bit 7: that write fails).
void record(Reader& in, std::vector<scripted_hid::Step>& steps) {
    const std::uint8_t control = in.byte();
    if (control & 0x40) steps.push_back(scripted_hid::write(control & 0x80 ? -1 : 65));
    const std::uint64_t delay = kDelays[(control >> 3) & 0x07];
    switch (control & 0x07) {
        case 0:
        case 1: steps.push_back(scripted_hid::input(in.bytes(64), delay)); break;
        case 2:
        case 3: steps.push_back(scripted_hid::onLastChannel(in.bytes(64), delay)); break;
        case 4: {
            // A run of continuation frames on the last channel, sequence
            // numbers from 0, so that long messages take few input bytes.
            const std::uint8_t count = in.byte();
            scripted_hid::Report frame(5, 0);
            const scripted_hid::Report payload = in.bytes(59);
            frame.insert(frame.end(), payload.begin(), payload.end());
            frame.resize(64);
            for (std::uint8_t sequence = 0; sequence < count; ++sequence) {
                frame[4] = sequence;
                steps.push_back(scripted_hid::onLastChannel(frame, sequence == 0 ? delay : 0));
            }
            break;
        }
        case 5: steps.push_back(scripted_hid::initAnswer(0x01000000u | in.byte(), delay)); break;
        case 6: steps.push_back(scripted_hid::readError()); break;
        default: steps.push_back(scripted_hid::input(in.bytes(in.byte() % 64), delay)); break;
    }
}

std::size_t reportsFor(std::size_t requestLength) {
    return requestLength <= 57 ? 1 : 1 + (requestLength - 57 + 58) / 59;
}

// The device's script, shaped like a transaction so that inputs reach both
// the INIT exchange and the response: the INIT write, up to three records
// answering it, the request's writes, then records up to the end.
std::vector<scripted_hid::Step> script(Reader& in, std::size_t requestLength, std::uint8_t shape) {
    std::vector<scripted_hid::Step> steps{scripted_hid::write(shape & 0x02 ? -1 : 65)};
    for (int i = in.byte() % 4; i > 0 && !in.empty(); --i) record(in, steps);
    for (std::size_t i = 0; i < reportsFor(requestLength); ++i)
        steps.push_back(scripted_hid::write(i == 0 && (shape & 0x04) ? 64 : 65));
    while (!in.empty()) record(in, steps);
    return steps;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    // Mostly short requests; one input in eight gets any length up to 7699.
    std::size_t requestLength = in.byte();
    if ((requestLength & 0xE0) == 0xE0) requestLength = (in.byte() | std::size_t{in.byte()} << 8) % 7700;
    const std::uint8_t shape = in.byte();  // bit 0: a second transaction; bits 1, 2: failed writes;
                                           // bit 3: no status-word output
    const int transactions = 1 + (shape & 0x01);
    scripted_hid::reset(script(in, requestLength, shape));

    {
        HidChannel channel("/dev/hidraw-fuzz");
        const std::vector<unsigned char> request(requestLength, 0x5A);
        for (int t = 0; t < transactions; ++t) {
            const std::size_t writtenBefore = scripted_hid::written().size();
            std::string response = "untouched";
            std::uint16_t statusWord = 0xBEEF;
            const bool wantsWord = (shape & 0x08) == 0;
            const std::uint64_t start = virtual_clock::nowMs();
            const std::int32_t result =
                channel.transact(request.data(), request.size(), response, wantsWord ? &statusWord : nullptr);

            // At most 2000 ms of INIT and the 5-second budget (counted in
            // single precision, so allow a little rounding).
            check(virtual_clock::nowMs() - start <= 7000 + 50);
            check(result >= -255 && result <= 0xFFFF);
            if (result < 0 || !wantsWord) check(statusWord == 0xBEEF);
            if (result < 0) check(response == "untouched");
            if (result >= 0 && wantsWord) check(statusWord == result && response.size() <= 4094);
            if (result >= 0 && !wantsWord) {
                check(response.size() >= 2 && response.size() <= 4096);
                check((static_cast<unsigned char>(response[response.size() - 2]) << 8 |
                       static_cast<unsigned char>(response.back())) == result);
            }
            if (requestLength > 7609) check(result == -127 && scripted_hid::written().size() == writtenBefore);
        }
        for (const scripted_hid::Written& report : scripted_hid::written())
            check(report.bytes.size() == 65 && report.bytes[0] == 0x00);
    }
    check(scripted_hid::openDevices() == 0 && scripted_hid::foreignHandleCalls() == 0);
    return 0;
}
