#pragma once
// kelvoro-credman --list-credentials: the discoverable credentials of every
// key of the supported vendor (or of the key --key names), as data.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// Asks each key's PIN once, on err, with the key's serial number in the
// prompt, and lists what each key holds in the format asked for, on out. A
// key that cannot be listed (no PIN set, PIN blocked, a wrong PIN: one try a
// key, the attempts left named; a key that cannot be opened or read) is
// reported in the list and on err, and the others are still listed. Returns
// 0 when every key was listed, 1 when one was not, when the keys could not be
// looked for or the list could not be written, 2 when --key names no key.
int listCredentials(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
