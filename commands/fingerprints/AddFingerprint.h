#pragma once
// kelvoro-credman --add-fingerprint [--name=NAME]: a new fingerprint on the
// key's sensor, sample by sample.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// Asks the key's PIN once, then the finger's samples until the key has all it
// needs, each sample's outcome and the touches still needed on err; a sample
// not given in time is told and asked for again, for as long as the key goes
// on. The name, if given, is set at the end. An interrupt (Ctrl-C) or SIGTERM
// cancels the enrollment on the key before the program ends (128 + the
// signal's number): a fingerprint not finished is never kept. Returns 0 once
// added (and named); 1 when nothing was added (no sensor, no PIN, the
// database full, the key's refusal); 3 when the key went away as its last
// sample was sent, so that it may have been added, or when it was added and
// its name did not take.
int addFingerprint(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
