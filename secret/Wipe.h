#pragma once
// Overwriting memory that held a secret.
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
