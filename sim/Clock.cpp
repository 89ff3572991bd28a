// The platform clock of a program linked with the simulated keys: the
// virtual clock of sim/Sim.h, in place of the library kelvoro_clock.
#include "platform/Platform.h"
#include "sim/Glue.h"
#include "sim/Sim.h"

namespace platform {

std::uint64_t tickCountMs() { return sim::glue::virtualTimeNs() / 1000000ull; }

std::uint64_t monotonicNs() { return sim::glue::virtualTimeNs(); }

// The simulated keys' time passes at once.
void sleepMs(std::uint32_t ms) { sim::advanceVirtualTime(ms); }

}  // namespace platform
