#pragma once
// kelvoro-credman --force-pin-change: the key demands a new PIN before its
// next use, which --change-pin gives it.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen: sends setMinPINLength with forceChangePin (the
// minimum as it is) and says what the key's getInfo shows. Returns 0 when it
// demands a new PIN (also when it did already, with nothing sent); 1 when
// nothing was changed; 2 when no single key is there; 3 when the change may
// have happened.
int forcePinChange(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
