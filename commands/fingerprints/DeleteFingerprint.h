#pragma once
// kelvoro-credman --delete-fingerprint=ID: a fingerprint removed from the
// key's sensor.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// Asks the key's PIN, shows the fingerprint with this full ID, and deletes it
// once the PIN is entered a second time, as --delete-credential does; says
// how many fingerprints are left. Returns 0 once deleted; 1 when nothing was
// deleted; 2 for an ID that is only the start of one, or no single key; 3
// when the key gave no answer (it may have been deleted).
int deleteFingerprint(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
