// kelvoro-sim-uhid tells the program's vendor channel from libfido2 by the padding of their frames;
// the key's ignoreVendorInit fault depends on it.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

#include "sim/uhid/ReportSender.h"

namespace {

using Report = std::array<std::uint8_t, 64>;

// An initialisation frame on the broadcast channel with `length` payload bytes of 0x55, the rest `pad`.
Report initFrame(std::uint8_t cmd, std::uint16_t length, std::uint8_t pad) {
    Report r;
    r.fill(pad);
    r[0] = r[1] = r[2] = r[3] = 0xFF;
    r[4] = cmd;
    r[5] = static_cast<std::uint8_t>(length >> 8);
    r[6] = static_cast<std::uint8_t>(length);
    for (std::size_t i = 7; i < std::size_t{7} + length && i < r.size(); ++i) r[i] = 0x55;
    return r;
}

struct Case {
    const char* what;
    Report report;
    sim::Opener expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ReportSender : public ::testing::TestWithParam<Case> {};

TEST_P(ReportSender, ToldByPadding) {
    EXPECT_EQ(sim::uhid::senderOf(GetParam().report.data()), GetParam().expected) << GetParam().what;
}

Report continuation() {
    Report r = initFrame(0x86, 8, 0xEE);
    r[4] = 0x00;  // sequence 0
    return r;
}

Report mixedPadding() {
    Report r = initFrame(0x86, 8, 0xEE);
    r[63] = 0x00;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ReportSender,
    ::testing::Values(Case{"vendor channel INIT", initFrame(0x86, 8, 0xEE), sim::Opener::Hidapi},
                      Case{"vendor channel request", initFrame(0xC1, 5, 0xEE), sim::Opener::Hidapi},
                      Case{"libfido2 INIT", initFrame(0x86, 8, 0x00), sim::Opener::Fido},
                      Case{"libfido2 CBOR request", initFrame(0x90, 1, 0x00), sim::Opener::Fido},
                      Case{"payload that fills the frame", initFrame(0x90, 57, 0xEE), sim::Opener::Other},
                      Case{"length beyond the frame", initFrame(0x90, 200, 0xEE), sim::Opener::Other},
                      Case{"continuation frame", continuation(), sim::Opener::Other},
                      Case{"mixed padding", mixedPadding(), sim::Opener::Other}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
