#pragma once
// The string that carries a PIN. It is a standard string over SecureAllocator,
// so every heap block it gives up is overwritten, and it also overwrites what
// the allocator never sees: the string's inner buffer, when a copy, a moved-
// from string or the string itself goes away. A string made from characters
// or copied takes a heap block at once, so that the characters sit on locked
// pages rather than inside whatever object holds the string.
#include <cstddef>
#include <string>
#include <string_view>

#include "secret/SecureAllocator.h"

using SecureStringBase = std::basic_string<char, std::char_traits<char>, SecureAllocator<char>>;

class SecureString : public SecureStringBase {
public:
    SecureString() noexcept = default;
    explicit SecureString(std::string_view text);
    SecureString(const char* text) : SecureString(std::string_view(text)) {}
    template <class Iterator>
    SecureString(Iterator first, Iterator last) {
        takeHeapBlock(0);
        append(first, last);
    }

    SecureString(const SecureString& other);
    SecureString(SecureString&& other) noexcept;
    SecureString& operator=(const SecureString& other);
    SecureString& operator=(SecureString&& other) noexcept;
    ~SecureString();

    // Overwrites every character the string holds or held in its buffers and
    // leaves it empty, in its inner buffer.
    void wipe() noexcept;

    std::string_view view() const noexcept { return {data(), size()}; }

private:
    // Moves the characters to a heap block of room for at least `room`.
    void takeHeapBlock(std::size_t room);
};
