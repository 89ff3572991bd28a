#include "secret/Wipe.h"

#include <cstdint>
#include <cstring>

#include "platform/Platform.h"

namespace {

// 64-bit FNV-1a over the bytes of a value, in memory order.
std::uint64_t fnv1a(const void* data, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t generatorSeed() {
    const std::uint32_t threadId = platform::currentThreadId();
    return platform::monotonicNs() + fnv1a(&threadId, sizeof threadId);
}

// NOLINTNEXTLINE(cert-err58-cpp): reading a clock and a thread ID and seeding an engine allocate and throw nothing
thread_local std::mt19937_64 generator{generatorSeed()};

}  // namespace

std::mt19937_64& threadGenerator() { return generator; }

void fillRandom(void* block, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(block);
    std::mt19937_64& gen = threadGenerator();
    const std::size_t words = size / 8;
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint64_t value = gen();
        std::memcpy(bytes + i * 8, &value, 8);
    }
    const std::size_t rest = size % 8;
    if (rest != 0) {
        const std::uint64_t value = gen();
        std::memcpy(bytes + words * 8, &value, rest);
    }
}

void wipeBytes(void* block, std::size_t size) noexcept {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}
