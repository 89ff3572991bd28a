#include "sim/uhid/ReportSender.h"

#include <algorithm>
#include <cstddef>

#include "sim/uhid/FidoReportDescriptor.h"

namespace sim::uhid {

Opener senderOf(const std::uint8_t* report64) {
    constexpr std::size_t kHeader = 7;  // channel ID, command, length
    if ((report64[4] & 0x80) == 0) return Opener::Other;
    const std::size_t length = (std::size_t{report64[5]} << 8) | report64[6];
    const std::size_t paddingStart = kHeader + length;
    if (paddingStart >= kFidoReportSize) return Opener::Other;
    const auto* first = report64 + paddingStart;
    const auto* last = report64 + kFidoReportSize;
    if (std::all_of(first, last, [](std::uint8_t b) { return b == 0xEE; })) return Opener::Hidapi;
    if (std::all_of(first, last, [](std::uint8_t b) { return b == 0x00; })) return Opener::Fido;
    return Opener::Other;
}

}  // namespace sim::uhid
