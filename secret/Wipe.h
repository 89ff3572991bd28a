#pragma once
// Overwriting memory that held a secret, and keeping such memory out of swap.
#include <cstddef>
#include <random>

// Overwrites size bytes at block with output of the calling thread's generator.
void fillRandom(void* block, std::size_t size);

// The calling thread's generator, seeded once from a monotonic clock and the
// thread's identifier.
std::mt19937_64& threadGenerator();

// Overwrites size bytes at block with zeros; the compiler may not leave the
// writes out because the memory is about to be released.
void wipeBytes(void* block, std::size_t size) noexcept;

// Locks the pages that hold size bytes at block in memory, where the system
// allows it, and unlocks them again. Pages are counted, so a page shared by
// two blocks stays locked until both are unlocked. Failures are silent.
void lockPages(void* block, std::size_t size) noexcept;
void unlockPages(void* block, std::size_t size) noexcept;
