#include "commands/fingerprints/EnrollProgress.h"

#include "commands/fingerprints/SensorKey.h"

namespace {

constexpr std::uint32_t kBarWidth = 20;

std::string touchesText(std::uint32_t remaining) {
    if (remaining == 0) return "no more touches needed";
    return std::to_string(remaining) + (remaining == 1 ? " more touch needed" : " more touches needed");
}

}  // namespace

void EnrollProgress::sample(std::uint8_t status, std::uint32_t remaining) {
    ++samples;
    if (status == 0) ++good;
    show(sampleText(status), remaining);
}

void EnrollProgress::noTouch(std::uint32_t remaining) {
    ++samples;
    show("no touch in time", remaining);
}

void EnrollProgress::show(const std::string& outcome, std::uint32_t remaining) {
    const std::string text = "Sample " + std::to_string(samples) + ": " + outcome + "; " + touchesText(remaining);
    if (!onTerminal) {
        err << text << '\n' << std::flush;
        return;
    }
    const std::uint32_t total = good + remaining;
    const std::uint32_t filled = total == 0 ? kBarWidth : good * kBarWidth / total;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] " + text;
    const std::size_t width = line.size();
    // Blanks over what a longer line before left, as git's progress does.
    if (width < shownWidth) line += std::string(shownWidth - width, ' ');
    err << '\r' << line << std::flush;
    shownWidth = width;
}

void EnrollProgress::finish() {
    if (shownWidth == 0) return;
    err << '\n' << std::flush;
    shownWidth = 0;
}
