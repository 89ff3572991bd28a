#pragma once
// A virtual monotonic clock for tests: linked in place of the platform's
// clock, it moves only when a test or a test double moves it.
#include <cstdint>

namespace virtual_clock {

std::uint64_t nowMs();
void advanceMs(std::uint64_t ms);

}  // namespace virtual_clock
