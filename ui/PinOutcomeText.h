#pragma once
// The dialogue's texts for what a PIN-protected operation ended in, which the
// commands outside the dialogue give too.
#include <cstdint>
#include <optional>
#include <string>

// "Incorrect PIN! 7 attempts left.", "Incorrect PIN! 1 attempt left.", or
// "Incorrect PIN!" when the count could not be read.
std::string incorrectPinText(std::optional<std::int32_t> attemptsLeft);

inline const char* const kPinBlockedText = "The PIN is blocked.";
inline const char* const kAuthBlockedText =
    "An incorrect PIN was entered 3 times in a row. To continue, reconnect your device and start from the "
    "beginning.";
inline const char* const kUnknownErrorText = "Unknown error.";
