#include "tests/hid/VirtualClock.h"

#include "platform/Platform.h"

namespace {
// Far from zero, so that code relying on absolute tick values shows up.
std::uint64_t now = 86'400'000;
}  // namespace

namespace virtual_clock {

std::uint64_t nowMs() { return now; }
void advanceMs(std::uint64_t ms) { now += ms; }

}  // namespace virtual_clock

namespace platform {

std::uint64_t tickCountMs() { return now; }
std::uint64_t monotonicNs() { return now * 1'000'000ull; }

}  // namespace platform
