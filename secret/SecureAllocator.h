#pragma once
// The allocator of the PIN's storage: its blocks are locked in memory while
// they live, and overwritten with pseudo-random bytes before they go back to
// the heap, so no PIN stays behind in freed memory.
#include <cstddef>
#include <memory>

#include "secret/LockedPages.h"
#include "secret/Wipe.h"

template <class T>
struct SecureAllocator {
    using value_type = T;

    SecureAllocator() noexcept = default;
    template <class U>
    SecureAllocator(const SecureAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        T* block = std::allocator<T>{}.allocate(n);
        lockPages(block, n * sizeof(T));
        return block;
    }

    void deallocate(T* block, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        try {
            fillRandom(block, bytes);
        } catch (...) {
            wipeBytes(block, bytes);
        }
        unlockPages(block, bytes);
        std::allocator<T>{}.deallocate(block, n);
    }

    template <class U>
    bool operator==(const SecureAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const SecureAllocator<U>&) const noexcept {
        return false;
    }
};
