#pragma once
// Keeping the memory that holds a secret out of swap.
#include <cstddef>

// Locks the pages that hold size bytes at block in memory, where the system
// allows it, and unlocks them again. Pages are counted, so a page shared by
// two blocks stays locked until both are unlocked. Failures are silent.
void lockPages(void* block, std::size_t size) noexcept;
void unlockPages(void* block, std::size_t size) noexcept;
