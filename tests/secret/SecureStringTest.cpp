// What a PIN leaves behind in memory. This executable replaces the global
// operator new and delete so that it can look at a heap block at the moment it
// is handed back, after SecureAllocator has overwritten it and before it is
// freed; the blocks themselves still come from malloc.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/Events.h"
#include "platform/Platform.h"
#include "secret/LockedPages.h"
#include "secret/SecureString.h"

namespace {

// The block being watched and a copy of its bytes as they were when released.
const void* watchedBlock = nullptr;
std::size_t watchedSize = 0;
unsigned char releasedBytes[256];
bool released = false;

// Every block released while recording, as it was when released.
bool recording = false;
std::size_t recordedCount = 0;
unsigned char recordedBlocks[64][256];
std::size_t recordedSizes[64];

void observeRelease(void* block) {
    if (block != nullptr && recording && recordedCount < 64) {
        const std::size_t size = std::min<std::size_t>(malloc_usable_size(block), 256);
        std::memcpy(recordedBlocks[recordedCount], block, size);
        recordedSizes[recordedCount++] = size;
    }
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
// The other forms too: a sanitizer's runtime brings its own of each, and a block from its allocator
// must not reach the free above (GoogleTest 1.16 takes a buffer with the nothrow form in TestSuite::Run).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }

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

// True when `bytes` hold four or more characters of the PIN in a row: what a
// string left in its inner buffer after growing, or in a block, shows up so.
bool holdsPieceOfPin(const unsigned char* bytes, std::size_t size, const std::string& pin) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    for (std::size_t start = 0; start + 4 <= pin.size(); ++start) {
        if (text.find(pin.substr(start, 4)) != std::string::npos) return true;
    }
    return false;
}

// Storage for one holder of the PIN, destroyed in place so that its bytes can
// be looked at afterwards.
template <class Holder>
struct alignas(Holder) InPlace {
    unsigned char bytes[sizeof(Holder)];
    Holder& operator*() { return *reinterpret_cast<Holder*>(bytes); }
};

TEST(SecureString, EveryHolderOverwritesThePinWhenItGoesAway) {
    using Use = std::function<void(const std::string& pin, InPlace<SecureString>& holder)>;
    const struct {
        const char* way;
        Use use;
    } ways[] = {
        {"made from characters", [](const std::string& pin, auto& h) { new (h.bytes) SecureString(pin); }},
        {"copied",
         [](const std::string& pin, auto& h) {
             const SecureString original(pin);
             new (h.bytes) SecureString(original);
         }},
        {"moved into", [](const std::string& pin, auto& h) { new (h.bytes) SecureString(SecureString(pin)); }},
        {"moved from",
         [](const std::string& pin, auto& h) {
             new (h.bytes) SecureString(pin);
             const SecureString taker(std::move(*h));
             EXPECT_EQ(taker.view(), pin);
         }},
        {"copy-assigned",
         [](const std::string& pin, auto& h) {
             const SecureString original(pin);
             new (h.bytes) SecureString("x");
             *h = original;
         }},
        {"move-assigned",
         [](const std::string& pin, auto& h) {
             new (h.bytes) SecureString("x");
             *h = SecureString(pin);
         }},
        {"grown character by character from its inner buffer",
         [](const std::string& pin, auto& h) {
             new (h.bytes) SecureString();
             for (char c : pin) (*h).push_back(c);
             EXPECT_EQ((*h).view(), pin);
         }},
    };
    for (const std::string pin : {"58213947", "T4k9mQ2xW7pL3vR8sZ6n"}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(::testing::Message() << way.way << ", " << pin.size() << " characters");
            InPlace<SecureString> holder;
            recordedCount = 0;
            recording = true;
            way.use(pin, holder);
            (*holder).~SecureString();
            recording = false;
            EXPECT_FALSE(holdsPieceOfPin(holder.bytes, sizeof holder.bytes, pin)) << "in the string object";
            for (std::size_t i = 0; i < recordedCount; ++i) {
                EXPECT_FALSE(holdsPieceOfPin(recordedBlocks[i], recordedSizes[i], pin)) << "in a released block";
            }
        }
    }
}

// A PIN typed character by character into a new string, which keeps it in its
// own inner buffer, inside the object.
void typeIntoInnerBuffer(InPlace<SecureString>& holder, const std::string& pin) {
    new (holder.bytes) SecureString();
    for (char c : pin) (*holder).push_back(c);
    const auto* data = reinterpret_cast<const unsigned char*>((*holder).data());
    ASSERT_TRUE(data >= holder.bytes && data < holder.bytes + sizeof holder.bytes) << "not in the inner buffer";
}

// Moving a short string copies its characters out of the inner buffer; the
// string moved from must not keep them for as long as it lives on.
TEST(SecureString, StringMovedFromKeepsNoPieceOfThePin) {
    using Move = std::function<SecureString(SecureString & from)>;
    const struct {
        const char* way;
        Move move;
    } ways[] = {
        {"move construction", [](SecureString& from) { return SecureString(std::move(from)); }},
        {"move assignment",
         [](SecureString& from) {
             SecureString taker;
             taker = std::move(from);
             return taker;
         }},
    };
    const std::string pin = "58213947";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        InPlace<SecureString> holder;
        typeIntoInnerBuffer(holder, pin);
        const SecureString taker = way.move(*holder);
        EXPECT_EQ(taker.view(), pin);
        EXPECT_FALSE(holdsPieceOfPin(holder.bytes, sizeof holder.bytes, pin)) << "in the string moved from";
        (*holder).~SecureString();
    }
}

// A PIN shortened inside its inner buffer keeps its tail beyond the new end
// until the string overwrites the whole buffer, not only what it holds now.
TEST(SecureString, ShortenedPinLeavesNoTailBehindWhenItGoesAway) {
    const std::string pin = "58213947";
    InPlace<SecureString> holder;
    typeIntoInnerBuffer(holder, pin);
    (*holder).resize(2);
    (*holder).~SecureString();
    EXPECT_FALSE(holdsPieceOfPin(holder.bytes, sizeof holder.bytes, pin));
}

TEST(SecureString, EveryCopyOfAPinEventOverwritesThePin) {
    for (const std::string pin : {"58213947", "T4k9mQ2xW7pL3vR8sZ6n"}) {
        SCOPED_TRACE(::testing::Message() << pin.size() << " characters");
        InPlace<Event::PinEntered> copy;
        recordedCount = 0;
        recording = true;
        {
            const Event::PinEntered event{SecureString(pin)};
            new (copy.bytes) Event::PinEntered(event);
            // The event queue keeps its copies on the heap, inside other objects.
            auto onHeap = std::make_unique<Event::PinEntered>(event);
            EXPECT_EQ(onHeap->pin.view(), pin);
        }
        (*copy).~PinEntered();
        recording = false;
        EXPECT_FALSE(holdsPieceOfPin(copy.bytes, sizeof copy.bytes, pin));
        for (std::size_t i = 0; i < recordedCount; ++i) {
            EXPECT_FALSE(holdsPieceOfPin(recordedBlocks[i], recordedSizes[i], pin)) << "in a released block";
        }
    }
}

// The kilobytes of the process's memory locked now (VmLck).
long lockedKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST(SecureString, PinStaysOnLockedPagesUntilItsLastStringOnThePageIsGone) {
    const long before = lockedKb();
    ASSERT_GE(before, 0);
    auto first = std::make_unique<SecureString>("1234");
    EXPECT_GT(first->capacity(), SecureStringBase().capacity()) << "a short PIN too lives in a heap block";
    const long withFirst = lockedKb();
    if (withFirst == before) GTEST_SKIP() << "this system does not let the process lock memory";
    // Small blocks come from the same page of the heap; the page stays locked
    // as long as one of them lives.
    auto second = std::make_unique<SecureString>("5678");
    first.reset();
    EXPECT_EQ(lockedKb(), withFirst);
    second.reset();
    EXPECT_EQ(lockedKb(), before);
}

// Two ranges of one page, locked and unlocked one after the other, as two
// small PINs on one page of the heap are. The page must stay locked until the
// second range is unlocked too.
TEST(LockedPages, PageOfTwoRangesStaysLockedUntilBothAreUnlocked) {
    const std::size_t page = platform::pageSize();
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::aligned_alloc(page, page)), &std::free);
    ASSERT_NE(buffer, nullptr);
    char* const first = buffer.get();
    char* const second = buffer.get() + page / 2;
    const std::size_t size = 64;

    const long before = lockedKb();
    ASSERT_GE(before, 0);
    lockPages(first, size);
    const long withPage = lockedKb();
    if (withPage == before) GTEST_SKIP() << "this system does not let the process lock memory";
    EXPECT_EQ(withPage - before, static_cast<long>(page / 1024));
    lockPages(second, size);
    EXPECT_EQ(lockedKb(), withPage) << "the page is counted twice";

    unlockPages(first, size);
    EXPECT_EQ(lockedKb(), withPage) << "unlocked while the second range is still on it";
    unlockPages(second, size);
    EXPECT_EQ(lockedKb(), before) << "still locked after its last range went";
}

}  // namespace
