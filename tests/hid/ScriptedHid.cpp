/*
 * Replaces the hidapi calls with one in-memory device that plays back a list of steps. reset()
 * loads the script and clears the records; hid_write then logs each report and takes its result
 * from the next write step, while hid_read_timeout hands out the remaining steps in order. An
 * input becomes readable only after the writes scripted ahead of it have been made. Waiting never
 * blocks: it moves the virtual clock forward, so timeouts can be checked exactly. All state sits
 * in one shared object, so a test must call reset() before using the device.
 */
#include "tests/hid/ScriptedHid.h"

#include <hidapi.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "tests/hid/VirtualClock.h"

// hidapi leaves this type opaque to its callers, so it can be defined here with just the flag the
// fake needs.
struct hid_device_ {
    bool open = false;
};

namespace scripted_hid {
namespace {

struct Device {
    hid_device_ handle;
    std::vector<Step> script;
    // Same length as script and indexed alike; both are filled together in reset().
    std::vector<std::size_t> writesBefore;  // per step: Write steps ahead of it
    std::size_t nextInput = 0;              // index into script
    std::size_t writesDone = 0;
    bool openable = true;
    int opened = 0;
    int foreign = 0;
    std::vector<Written> written;
    std::vector<int> timeouts;
};

Device device;

bool isInput(const Step& step) { return step.kind != Step::Kind::Write; }

void skipToInput() {
    while (device.nextInput < device.script.size() && !isInput(device.script[device.nextInput])) ++device.nextInput;
}

// Counts from zero. The decrement runs only on write steps because the kind is tested first. Null
// means the script has no such write, which hid_write treats as a complete success.
const Step* nthWrite(std::size_t n) {
    for (const Step& step : device.script) {
        if (step.kind == Step::Kind::Write && n-- == 0) return &step;
    }
    return nullptr;
}

// Searches backwards so that the newest INIT request is answered when several transactions have
// run. Requests start with a report ID and answers do not, so each field moves down by one: the
// nonce from offset 8 to 7. Without an INIT request, channel and nonce stay zero. Length 17 is 8
// bytes of nonce, 4 of channel ID and 5 of versions and capabilities.
Report answerToLastInit(std::uint32_t newChannel) {
    Report request(65, 0);
    for (auto it = device.written.rbegin(); it != device.written.rend(); ++it) {
        if (it->bytes.size() == 65 && it->bytes[5] == 0x86) {
            request = it->bytes;
            break;
        }
    }
    Report answer(64, 0);
    std::copy(request.begin() + 1, request.begin() + 5, answer.begin());  // channel ID
    answer[4] = 0x86;
    answer[5] = 0x00;
    answer[6] = 17;
    std::copy(request.begin() + 8, request.begin() + 16, answer.begin() + 7);  // nonce
    answer[15] = static_cast<unsigned char>(newChannel >> 24);
    answer[16] = static_cast<unsigned char>(newChannel >> 16);
    answer[17] = static_cast<unsigned char>(newChannel >> 8);
    answer[18] = static_cast<unsigned char>(newChannel);
    answer[19] = 2;     // CTAPHID protocol version
    answer[23] = 0x05;  // capabilities: WINK, CBOR
    return answer;
}

// Accepts only the device's own handle while it is open. Null, another pointer or a closed handle
// is counted, so tests can detect use after closing.
bool ours(hid_device* dev) {
    if (dev == &device.handle && device.handle.open) return true;
    ++device.foreign;
    return false;
}

}  // namespace

Step write(int result) {
    Step step;
    step.kind = Step::Kind::Write;
    step.writeResult = result;
    return step;
}

Step input(Report bytes, std::uint64_t delayMs) {
    Step step;
    step.kind = Step::Kind::Input;
    step.bytes = std::move(bytes);
    step.delayMs = delayMs;
    return step;
}

Step onLastChannel(Report bytes, std::uint64_t delayMs) {
    Step step = input(std::move(bytes), delayMs);
    step.kind = Step::Kind::OnLastChannel;
    return step;
}

Step initAnswer(std::uint32_t newChannel, std::uint64_t delayMs) {
    Step step;
    step.kind = Step::Kind::InitAnswer;
    step.newChannel = newChannel;
    step.delayMs = delayMs;
    return step;
}

Step readError() {
    Step step;
    step.kind = Step::Kind::ReadError;
    return step;
}

void reset(std::vector<Step> script, bool openable) {
    device.handle.open = false;
    device.script = std::move(script);
    device.writesBefore.clear();
    std::size_t writes = 0;
    for (const Step& step : device.script) {
        // The count is stored before the step itself is added: write, input, input, write, input
        // gives 0, 1, 1, 1, 2.
        device.writesBefore.push_back(writes);
        if (step.kind == Step::Kind::Write) ++writes;
    }
    device.nextInput = 0;
    device.writesDone = 0;
    device.openable = openable;
    device.opened = 0;
    device.foreign = 0;
    device.written.clear();
    device.timeouts.clear();
}

const std::vector<Written>& written() { return device.written; }
const std::vector<int>& readTimeouts() { return device.timeouts; }

std::size_t unreadInputs() {
    std::size_t count = 0;
    for (std::size_t i = device.nextInput; i < device.script.size(); ++i) count += isInput(device.script[i]) ? 1 : 0;
    return count;
}

int openDevices() { return device.opened; }
int foreignHandleCalls() { return device.foreign; }

}  // namespace scripted_hid

using scripted_hid::device;

int hid_init(void) { return 0; }
int hid_exit(void) { return 0; }

hid_device* hid_open_path(const char*) {
    // Only one handle exists, so a second open fails until the first is closed.
    if (!device.openable || device.handle.open) return nullptr;
    device.handle.open = true;
    ++device.opened;
    return &device.handle;
}

void hid_close(hid_device* dev) {
    if (!scripted_hid::ours(dev)) return;
    device.handle.open = false;
    --device.opened;
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    if (!scripted_hid::ours(dev)) return -1;
    // Logged before the result is looked up, so a write scripted to fail still appears in
    // written() and still releases the inputs behind it.
    device.written.push_back({scripted_hid::Report(data, data + length), virtual_clock::nowMs()});
    const scripted_hid::Step* step = scripted_hid::nthWrite(device.writesDone++);
    return step != nullptr ? step->writeResult : static_cast<int>(length);
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
    if (!scripted_hid::ours(dev)) return -1;
    device.timeouts.push_back(milliseconds);
    if (milliseconds < 0) return -1;  // a blocking read could wait for ever
    const auto timeout = static_cast<std::uint64_t>(milliseconds);

    scripted_hid::skipToInput();
    // With nothing left to read, or with the next input still waiting for a write, the read uses
    // up its whole timeout and returns 0, as on a silent device.
    if (device.nextInput >= device.script.size() || device.writesBefore[device.nextInput] > device.writesDone) {
        virtual_clock::advanceMs(timeout);
        return 0;
    }
    scripted_hid::Step& step = device.script[device.nextInput];
    // A delay longer than the timeout is carried over: a report due in 1500 ms leaves 1000 ms
    // after a 500 ms read. A delay equal to the timeout still arrives.
    if (step.delayMs > timeout) {
        step.delayMs -= timeout;
        virtual_clock::advanceMs(timeout);
        return 0;
    }
    virtual_clock::advanceMs(step.delayMs);
    // Consumed before its kind is looked at, so a scripted read error happens once and the next
    // read moves on.
    ++device.nextInput;
    switch (step.kind) {
        case scripted_hid::Step::Kind::ReadError: return -1;
        case scripted_hid::Step::Kind::InitAnswer: step.bytes = scripted_hid::answerToLastInit(step.newChannel); break;
        case scripted_hid::Step::Kind::OnLastChannel:
            if (!device.written.empty()) {
                const scripted_hid::Report& last = device.written.back().bytes;
                // The source index is one higher because the written report begins with its report
                // ID.
                for (std::size_t i = 0; i < 4 && i < step.bytes.size() && i + 1 < last.size(); ++i)
                    step.bytes[i] = last[i + 1];
            }
            break;
        default: break;
    }
    // Bytes beyond the caller's buffer are dropped, not kept for the next read. An input without
    // bytes returns 0, which the caller cannot tell from a timeout.
    const std::size_t count = std::min(length, step.bytes.size());
    if (count > 0) std::memcpy(data, step.bytes.data(), count);
    return static_cast<int>(count);
}
