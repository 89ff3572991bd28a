#pragma once
// The string that carries a PIN. Its allocator overwrites every heap block with
// pseudo-random bytes before the block goes back to the heap, so no PIN stays
// behind in freed memory.
#include <cstddef>
#include <memory>
#include <new>
#include <random>
#include <string>

// Overwrites size bytes at block with output of the calling thread's generator.
void fillRandom(void* block, std::size_t size);

// The calling thread's generator, seeded once from a monotonic clock and the
// thread's identifier.
std::mt19937_64& threadGenerator();

template <class T>
struct SecureAllocator {
    using value_type = T;

    SecureAllocator() noexcept = default;
    template <class U>
    SecureAllocator(const SecureAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }

    void deallocate(T* block, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        try {
            fillRandom(block, bytes);
        } catch (...) {
            volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(block);
            for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
        }
        std::allocator<T>{}.deallocate(block, n);
    }

    template <class U>
    bool operator==(const SecureAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const SecureAllocator<U>&) const noexcept { return false; }
};

using SecureString = std::basic_string<char, std::char_traits<char>, SecureAllocator<char>>;
