#pragma once
// A key that opened but could not be read as a key of the list (its serial
// number, its state): why, and what to do, in the words of every listing of
// the keys; and the line on standard error that names such a key when it
// stopped the dialogue's key list. Standard output, the dialogue, stays as it
// is.
#include <cstdint>
#include <optional>
#include <string>

struct UnreadKeyFacts {
    // "refused the serial-number request (status word 6A82)", or "it did not
    // answer while it was read (hidapi error: ...)".
    std::string reason;
    // "plugging it in again will not help: its firmware does not give the
    // serial number", or "plug the key in again".
    std::string remedy;
};

// The reason and remedy as raw text (the failure as the device layer gave
// it), for a writer that escapes them itself. `refusedStatusWord` is the
// status word of a refused serial-number request; `failure` the device
// layer's message for any other failure.
UnreadKeyFacts unreadKeyFacts(const std::optional<std::uint16_t>& refusedStatusWord, const std::string& failure);

// The line, without its line end, for the key at `node` whose failure ended
// the dialogue's key list: "kelvoro-credman: KelvoroMFA key /dev/hidraw3
// (KelvoroMFA Key) stopped the key list: " reason "; " remedy ". ", for a
// refused serial-number request "Unplug it to use the other keys here; ",
// then "kelvoro-credman --list-keys lists every key with its state." The
// node, name and failure are escaped as outside text.
std::string stoppedKeyListLine(const std::string& node, const std::string& product,
                               const std::optional<std::uint16_t>& refusedStatusWord, const std::string& failure);
