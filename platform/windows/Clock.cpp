// Windows implementation of the clocks of the platform layer.
#include "platform/Platform.h"

#include <windows.h>

namespace platform {

std::uint64_t tickCountMs() { return GetTickCount64(); }

void sleepMs(std::uint32_t ms) { Sleep(ms); }

// Whole seconds of the performance counter times 10^9, plus the remainder
// scaled to nanoseconds, so the multiplication cannot overflow.
std::uint64_t monotonicNs() {
    LARGE_INTEGER counter{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
    const auto freq = static_cast<std::uint64_t>(frequency.QuadPart);
    return ticks / freq * 1000000000ull + ticks % freq * 1000000000ull / freq;
}

}  // namespace platform
