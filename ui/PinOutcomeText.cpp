#include "ui/PinOutcomeText.h"

std::string incorrectPinText(std::optional<std::int32_t> attemptsLeft) {
    if (!attemptsLeft) return "Incorrect PIN!";
    const std::int32_t attempts = *attemptsLeft;
    return "Incorrect PIN! " + std::to_string(attempts) + (attempts > 1 ? " attempts " : " attempt ") + "left.";
}
