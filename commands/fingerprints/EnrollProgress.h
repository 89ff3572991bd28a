#pragma once
// The lines --add-fingerprint writes on standard error as the samples come:
// each sample's outcome and the touches still needed. On a terminal one line
// is redrawn in place with a bar of the good samples, as git's progress
// meter is; elsewhere each sample is a line of its own.
#include <cstdint>
#include <ostream>
#include <string>

class EnrollProgress {
public:
    EnrollProgress(std::ostream& err, bool onTerminal) : err(err), onTerminal(onTerminal) {}
    EnrollProgress(const EnrollProgress&) = delete;
    EnrollProgress& operator=(const EnrollProgress&) = delete;

    // A sample the key judged (CTAP 2.1's lastEnrollSampleStatus), with the
    // good samples it still needs: "Sample 2: too fast; 3 more touches needed".
    void sample(std::uint8_t status, std::uint32_t remaining);
    // A sample the finger did not give in time; `remaining` as before it.
    void noTouch(std::uint32_t remaining);
    // Ends the line on a terminal, where one is being redrawn; before any
    // other text and at the end.
    void finish();

private:
    void show(const std::string& text, std::uint32_t remaining);

    std::ostream& err;
    bool onTerminal;
    std::uint32_t samples = 0;
    std::uint32_t good = 0;
    std::size_t shownWidth = 0;  // of the line on the terminal now; 0: none open
};
