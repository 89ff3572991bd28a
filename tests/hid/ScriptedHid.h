#pragma once
// A scripted stand-in for hidapi, linked in place of the real library. It
// plays one device: a script of expected writes and of raw input reports.
// An input report becomes readable once as many reports have been written as
// the script lists Write steps before it, so answers never overtake the
// request they answer. Every written report is recorded with the virtual
// time of its write. Waiting costs virtual time only: a read that finds no
// report advances the virtual clock by its time-out and returns 0.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scripted_hid {

using Report = std::vector<unsigned char>;

struct Step {
    enum class Kind { Write, Input, OnLastChannel, InitAnswer, ReadError };
    Kind kind = Kind::Write;
    Report bytes;                  // Input: the report as read (fewer than 64 bytes: a short report)
    std::uint64_t delayMs = 0;     // Input, InitAnswer: time from the read's start until it arrives
    int writeResult = 65;          // Write: what hid_write returns
    std::uint32_t newChannel = 0;  // InitAnswer: the channel ID it assigns
};

// The device expects one more output report; hid_write returns `result`.
Step write(int result = 65);
// The device sends a raw input report after `delayMs`.
Step input(Report bytes, std::uint64_t delayMs = 0);
// Like input(), but bytes 0 to 3 are replaced, when read, by the channel ID
// of the most recently written report.
Step onLastChannel(Report bytes, std::uint64_t delayMs = 0);
// The device answers the most recent INIT request it received: same channel
// ID, length 17, the nonce echoed, `newChannel` assigned.
Step initAnswer(std::uint32_t newChannel, std::uint64_t delayMs = 0);
// The next read fails with -1.
Step readError();

// Starts a new device with this script; the next hid_open_path succeeds
// unless `openable` is false.
void reset(std::vector<Step> script, bool openable = true);

struct Written {
    Report bytes;
    std::uint64_t atMs;
};
const std::vector<Written>& written();
// The time-out of every hid_read_timeout call, in order.
const std::vector<int>& readTimeouts();
// Input steps (reports, INIT answers and read errors) not yet read.
std::size_t unreadInputs();
// Devices opened and not yet closed.
int openDevices();
// Calls made with a handle that is not the open device (after close, or never opened).
int foreignHandleCalls();

}  // namespace scripted_hid
