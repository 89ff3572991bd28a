// What a PIN leaves behind in memory. This executable replaces the global
// operator new and delete so that it can look at a heap block at the moment it
// is handed back, after SecureAllocator has overwritten it and before it is
// freed; the blocks themselves still come from malloc.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/Events.h"
#include "ui/SecureString.h"

namespace {

// The block being watched and a copy of its bytes as they were when released.
const void* watchedBlock = nullptr;
std::size_t watchedSize = 0;
unsigned char releasedBytes[256];
bool released = false;

void observeRelease(void* block) {
    if (block == nullptr || block != watchedBlock) return;
    std::memcpy(releasedBytes, block, watchedSize);
    released = true;
    watchedBlock = nullptr;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    observeRelease(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    observeRelease(block);
    std::free(block);
}

namespace {

// Watches the heap block a string holds now: its capacity plus the NUL.
void watch(const SecureString& s) {
    ASSERT_GT(s.capacity() + 1, 16u) << "the string must live on the heap";
    ASSERT_LE(s.capacity() + 1, sizeof releasedBytes);
    watchedBlock = s.data();
    watchedSize = s.capacity() + 1;
    released = false;
}

// The bytes fillRandom will write into a block of `size` bytes next.
std::vector<unsigned char> nextRandomBytes(std::size_t size) {
    std::mt19937_64 generator = threadGenerator();
    std::vector<unsigned char> bytes(size);
    for (std::size_t offset = 0; offset < size; offset += 8) {
        const std::uint64_t value = generator();
        std::memcpy(bytes.data() + offset, &value, std::min<std::size_t>(8, size - offset));
    }
    return bytes;
}

bool containsPin(const std::string& pin) {
    const std::string block(reinterpret_cast<const char*>(releasedBytes), watchedSize);
    return block.find(pin) != std::string::npos;
}

const std::string kPin = "7319-2864-5501-9920";  // 19 characters: too long for the string's own buffer

TEST(SecureString, DestroyedPinLeavesOnlyRandomBytesInItsBlock) {
    std::vector<unsigned char> expected;
    {
        SecureString pin(kPin.begin(), kPin.end());
        watch(pin);
        expected = nextRandomBytes(watchedSize);
    }
    ASSERT_TRUE(released);
    EXPECT_EQ(std::vector<unsigned char>(releasedBytes, releasedBytes + watchedSize), expected);
    EXPECT_FALSE(containsPin(kPin));
}

TEST(SecureString, GrowingPinOverwritesTheBlockItLeaves) {
    SecureString pin(kPin.begin(), kPin.end());
    watch(pin);
    const std::vector<unsigned char> expected = nextRandomBytes(watchedSize);
    pin.append(100, '0');
    ASSERT_TRUE(released);
    EXPECT_EQ(std::vector<unsigned char>(releasedBytes, releasedBytes + watchedSize), expected);
    EXPECT_FALSE(containsPin(kPin));
}

TEST(SecureString, PinMovedIntoAnEventIsOverwrittenWithTheLastHolder) {
    std::vector<unsigned char> expected;
    {
        SecureString pin(kPin.begin(), kPin.end());
        watch(pin);
        Event::PinEntered event{std::move(pin)};
        EXPECT_FALSE(released) << "moving must hand the block over, not copy it";
        EXPECT_EQ(static_cast<const void*>(event.pin.data()), watchedBlock);
        expected = nextRandomBytes(watchedSize);
    }
    ASSERT_TRUE(released);
    EXPECT_EQ(std::vector<unsigned char>(releasedBytes, releasedBytes + watchedSize), expected);
}

TEST(FillRandom, DrawsOneGeneratorOutputPerEightBytesAndOneForTheRest) {
    const struct {
        std::size_t size;
        std::size_t draws;
    } cases[] = {{16, 2}, {47, 6}, {8, 1}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes");
        std::mt19937_64 copy = threadGenerator();
        std::vector<unsigned char> expected(c.size);
        for (std::size_t draw = 0; draw < c.draws; ++draw) {
            const std::uint64_t value = copy();
            const std::size_t offset = draw * 8;
            std::memcpy(expected.data() + offset, &value, std::min<std::size_t>(8, c.size - offset));
        }

        std::vector<unsigned char> block(c.size + 1, 0x5A);
        fillRandom(block.data(), c.size);
        EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.end() - 1), expected);
        EXPECT_EQ(block.back(), 0x5A) << "wrote past the block";

        std::mt19937_64 afterDraws = threadGenerator();
        EXPECT_EQ(afterDraws(), copy()) << "the generator did not advance by exactly " << c.draws << " outputs";
    }
}

TEST(FillRandom, SuccessiveFillsDiffer) {
    unsigned char first[47];
    unsigned char second[47];
    fillRandom(first, sizeof first);
    fillRandom(second, sizeof second);
    EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
}

}  // namespace
