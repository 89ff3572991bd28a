#pragma once
// kelvoro-credman --list-fingerprints: the fingerprints a key's sensor holds,
// and the sensor's facts, as data.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// Asks the key's PIN once, on err, and lists its fingerprints (ID and name)
// and its sensor's kind and samples a fingerprint in the format asked for, on
// out. Returns 0 once listed; 1 when the key has no sensor, no usable PIN or
// could not be read, or the list could not be written; 2 when there is no
// single key to work on.
int listFingerprints(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
