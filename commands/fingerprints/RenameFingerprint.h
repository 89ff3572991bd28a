#pragma once
// kelvoro-credman --rename-fingerprint=ID --name=NAME: a fingerprint's name.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// Asks the key's PIN once and gives the fingerprint with this full ID the
// name (setFriendlyName). Returns 0 once named; 1 when the key has no such
// fingerprint, no sensor or no usable PIN, or refused the name; 2 for a
// missing --name, an ID that is only the start of one, or no single key;
// 3 when the key gave no answer (the name may have been set).
int renameFingerprint(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
