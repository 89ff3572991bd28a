#pragma once
// Unicode normalisation of a secret typed as UTF-8, without a copy of it in
// memory that does not wipe itself: every buffer the work passes through
// comes from SecureAllocator.
#include <cstddef>
#include <optional>
#include <string_view>

#include "secret/SecureString.h"

struct NfcText {
    SecureString text;           // the text in Normalization Form C, as UTF-8
    std::size_t codePoints = 0;  // how many code points it holds
};

// The text in Normalization Form C (canonical composition); none when it is
// not valid UTF-8. ASCII comes back unchanged.
std::optional<NfcText> toNfc(std::string_view utf8);
