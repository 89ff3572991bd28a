#pragma once
// The line on standard error that names a key of the supported vendor that is
// plugged in but was left out of the key list, why, and what to do. Standard
// output, the dialogue, stays as it is.
#include <ostream>
#include <string>
#include <vector>

#include "fido/UnopenedKey.h"

// What to do about a key that opened but did not answer, or whose node has
// gone: the one remedy for both, here and in every listing of the keys.
inline constexpr char plugInAgainRemedy[] = "plug the key in again";

// The line's three parts. The node, the product name and the system's reason
// in them are escaped as outside text (ui/OutsideText.h), ready to print.
struct UnopenedKeyNotice {
    // The key: "KelvoroMFA key /dev/hidraw3 (KelvoroMFA Key)", without the
    // parentheses when the key has no product name.
    std::string what;
    // The system's reason ("Permission denied"), or, when the node itself
    // opens, "another program is using it" when another holds its lock, else
    // "it did not answer libfido2 (FIDO_ERR_RX)".
    std::string reason;
    // What to do: "give this user read and write access to /dev/hidraw3"
    // when permission is missing, "close that program (a browser, ssh-agent,
    // another kelvoro-credman)" when another holds the key, otherwise "plug
    // the key in again".
    std::string remedy;
};
UnopenedKeyNotice unopenedKeyNotice(const Fido::UnopenedKey& key);

// The same three parts as raw text, the node, name and reasons as the key and
// the system gave them, for a writer that escapes them itself.
UnopenedKeyNotice unopenedKeyFacts(const Fido::UnopenedKey& key);

// The whole line, without its line end: "kelvoro-credman: ", what,
// " not listed: ", reason, "; ", remedy, ", see TROUBLESHOOTING in
// kelvoro-credman(1)".
std::string unopenedKeyLine(const Fido::UnopenedKey& key);

// Writes one line for each key, each with its line end and flushed at once.
void writeUnopenedKeys(std::ostream& out, const std::vector<Fido::UnopenedKey>& keys);
