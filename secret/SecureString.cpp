#include "secret/SecureString.h"

#include <algorithm>
#include <utility>

namespace {
// What the string holds without a heap block (15 characters in libstdc++).
std::size_t innerCapacity() { return SecureStringBase().capacity(); }
}  // namespace

SecureString::SecureString(std::string_view text) {
    takeHeapBlock(text.size());
    append(text.data(), text.size());
}

SecureString::SecureString(const SecureString& other) : SecureString(other.view()) {}

// The moved-from string is wiped on purpose: a short string's characters were
// copied out of its inner buffer, not taken, and are still there.
SecureString::SecureString(SecureString&& other) noexcept : SecureStringBase(std::move(other)) {
    other.wipe();  // NOLINT(bugprone-use-after-move): overwrites what the move left behind
}

SecureString& SecureString::operator=(const SecureString& other) {
    if (this != &other) {
        wipe();
        takeHeapBlock(other.size());
        append(other.data(), other.size());
    }
    return *this;
}

SecureString& SecureString::operator=(SecureString&& other) noexcept {
    if (this != &other) {
        wipe();
        SecureStringBase::operator=(std::move(other));
        other.wipe();  // NOLINT(bugprone-use-after-move): overwrites what the move left behind
    }
    return *this;
}

SecureString::~SecureString() { wipe(); }

void SecureString::wipe() noexcept {
    wipeBytes(data(), capacity() + 1);
    clear();
    // A string that grew out of its inner buffer may have left characters
    // there; emptied and shrunk, it returns to that buffer, giving up its heap
    // block to the allocator, and the inner buffer is overwritten too.
    if (capacity() > innerCapacity()) {
        shrink_to_fit();
        wipeBytes(data(), capacity() + 1);
    }
}

void SecureString::takeHeapBlock(std::size_t room) { reserve(std::max(room, innerCapacity() + 1)); }
