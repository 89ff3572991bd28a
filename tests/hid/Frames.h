#pragma once
// Builders for the CTAPHID reports a key sends: 64-byte input reports of
// channel ID, command or sequence number, and payload, zero-padded.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/hid/ScriptedHid.h"

namespace frames {

using Bytes = std::vector<unsigned char>;
using Nonce = std::array<unsigned char, 8>;

constexpr std::uint32_t kBroadcast = 0xFFFFFFFFu;

inline void putChannel(Bytes& report, std::uint32_t channel) {
    report[0] = static_cast<unsigned char>(channel >> 24);
    report[1] = static_cast<unsigned char>(channel >> 16);
    report[2] = static_cast<unsigned char>(channel >> 8);
    report[3] = static_cast<unsigned char>(channel);
}

// Initial frame: channel, command, big-endian length, then the payload.
inline Bytes initial(std::uint32_t channel, unsigned char command, std::size_t length, const Bytes& payload) {
    Bytes report(64, 0);
    putChannel(report, channel);
    report[4] = command;
    report[5] = static_cast<unsigned char>(length >> 8);
    report[6] = static_cast<unsigned char>(length);
    for (std::size_t i = 0; i < payload.size() && 7 + i < report.size(); ++i) report[7 + i] = payload[i];
    return report;
}

// Continuation frame: channel, sequence number, then the payload.
inline Bytes continuation(std::uint32_t channel, unsigned char sequence, const Bytes& payload) {
    Bytes report(64, 0);
    putChannel(report, channel);
    report[4] = sequence;
    for (std::size_t i = 0; i < payload.size() && 5 + i < report.size(); ++i) report[5 + i] = payload[i];
    return report;
}

// A whole message split into an initial frame (57 bytes) and continuations
// (59 bytes each), as input steps of the scripted device.
inline std::vector<scripted_hid::Step> message(std::uint32_t channel, const Bytes& bytes, unsigned char command = 0xC1,
                                               std::size_t lengthField = SIZE_MAX) {
    const std::size_t length = lengthField == SIZE_MAX ? bytes.size() : lengthField;
    std::vector<scripted_hid::Step> steps;
    std::size_t at = std::min<std::size_t>(bytes.size(), 57);
    steps.push_back(scripted_hid::input(initial(channel, command, length, Bytes(bytes.begin(), bytes.begin() + at))));
    for (unsigned char sequence = 0; at < bytes.size(); ++sequence) {
        const std::size_t count = std::min<std::size_t>(bytes.size() - at, 59);
        steps.push_back(scripted_hid::input(
            continuation(channel, sequence, Bytes(bytes.begin() + at, bytes.begin() + at + count))));
        at += count;
    }
    return steps;
}

// Recognisable bytes: position i holds (i * 7 + seed) mod 251, which never
// repeats within a report and rarely equals the padding byte 0xEE.
inline Bytes pattern(std::size_t size, unsigned seed = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + seed) % 251);
    return bytes;
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The nonce the channel will use next when the C library's generator is
// seeded with `seed` just before the transaction; seeds it so.
inline Nonce seedAndPredictNonce(const Nonce& current, unsigned seed) {
    std::srand(seed);
    Nonce next = current;
    for (unsigned char& byte : next) byte ^= static_cast<unsigned char>(std::rand() >> 3);
    std::srand(seed);
    return next;
}

// A CTAPHID INIT answer on `channel` echoing `nonce` and assigning `assigned`.
inline Bytes initAnswer(std::uint32_t channel, const Nonce& nonce, std::uint32_t assigned) {
    Bytes payload(nonce.begin(), nonce.end());
    for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(static_cast<unsigned char>(assigned >> shift));
    payload.insert(payload.end(), {2, 1, 0, 0, 0x05});  // versions, capabilities: WINK, CBOR
    return initial(channel, 0x86, 17, payload);
}

}  // namespace frames
