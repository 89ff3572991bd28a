#include "secret/NfcText.h"

#include <utf8proc.h>

#include <cstdint>
#include <vector>

#include "secret/SecureAllocator.h"

namespace {
// Canonical decomposition, then canonical composition: NFC.
constexpr auto kNfc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}  // namespace

std::optional<NfcText> toNfc(std::string_view utf8) {
    // utf8proc_NFC and utf8proc_map would leave their result in memory of
    // their own: the decomposition goes into a buffer of ours instead, and
    // the composition and the re-encoding work in place in it.
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    const auto length = static_cast<utf8proc_ssize_t>(utf8.size());
    // A decomposition may hold more code points than the text had bytes: its
    // size is asked for first, with nothing written.
    const utf8proc_ssize_t needed = utf8proc_decompose(bytes, length, nullptr, 0, kNfc);
    if (needed < 0) return std::nullopt;

    // Room for the re-encoding too: it writes the UTF-8 over the code points,
    // with a NUL after it, so one more code point's room than the decomposition.
    std::vector<utf8proc_int32_t, SecureAllocator<utf8proc_int32_t>> buffer(static_cast<std::size_t>(needed) + 1);
    const utf8proc_ssize_t decomposed = utf8proc_decompose(bytes, length, buffer.data(), needed, kNfc);
    if (decomposed < 0 || decomposed > needed) return std::nullopt;
    const utf8proc_ssize_t composed = utf8proc_normalize_utf32(buffer.data(), decomposed, kNfc);
    if (composed < 0) return std::nullopt;
    const utf8proc_ssize_t encoded = utf8proc_reencode(buffer.data(), composed, kNfc);
    if (encoded < 0) return std::nullopt;

    NfcText out;
    out.codePoints = static_cast<std::size_t>(composed);
    const auto* text = reinterpret_cast<const char*>(buffer.data());
    out.text = SecureString(std::string_view(text, static_cast<std::size_t>(encoded)));
    return out;
}
