#include "platform/Platform.h"

#include <time.h>

#include <cerrno>

namespace platform {

namespace {
std::uint64_t monotonicNow() {
    timespec ts{};
    // NOLINTNEXTLINE(cert-err33-c): fails only on an unknown clock or a bad pointer; Linux always has this clock
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

std::uint64_t tickCountMs() { return monotonicNow() / 1000000ull; }

std::uint64_t monotonicNs() { return monotonicNow(); }

void sleepMs(std::uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts the sleep short; it goes on for the time left.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
