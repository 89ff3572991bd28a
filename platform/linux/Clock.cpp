#include "platform/Platform.h"

#include <time.h>

namespace platform {

namespace {
std::uint64_t monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

std::uint64_t tickCountMs() { return monotonicNow() / 1000000ull; }

std::uint64_t monotonicNs() { return monotonicNow(); }

}  // namespace platform
