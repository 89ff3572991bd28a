#pragma once
// The line on standard error that names a relying party whose credentials the
// listing could not read, why, and where they can still be managed. Standard
// output, the credential screens, stays as it is: the list lacks them.
#include <ostream>
#include <string>
#include <vector>

#include "fido/UnreadableRelyingParty.h"

// The whole line, without its line end, the RP ID escaped as outside text:
// "kelvoro-credman: credentials of relying party " ID " not listed: " the
// reason "; manage them in a web browser's security-key settings".
std::string unreadableRelyingPartyLine(const Fido::UnreadableRelyingParty& rp);

// Writes one line for each relying party, each with its line end and flushed
// at once.
void writeUnreadableRelyingParties(std::ostream& out, const std::vector<Fido::UnreadableRelyingParty>& rps);

// The line of the commands outside the dialogue, which can reach a shortened
// ID's credentials by the full ID: for it, "kelvoro-credman: credentials of
// relying party " ID " not listed: the key shortened its ID; give the full ID
// with --rp-id=ID to list or delete them"; for another reason, the line above.
std::string unreadableRelyingPartyCommandLine(const Fido::UnreadableRelyingParty& rp);
