#pragma once
// kelvoro-credman --set-min-pin-length=N [--min-pin-length-rp=RPID]...: the
// fewest characters the key takes for a PIN, and the sites that may read it.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen: refuses before anything is sent a minimum below the
// key's (only a reset lowers it), one above the longest PIN the key takes,
// and more sites than the key keeps; the same minimum without sites is so
// already and sends nothing. Otherwise sends the sites (which take the place
// of those the key had, and cannot be read back), then the raise, with the
// PIN typed once, and says what the key's getInfo shows: the minimum, and a
// demanded PIN change where the PIN is now too short. Returns 0 when the key
// shows the minimum; 1 when nothing was changed; 2 when no single key is
// there; 3 when the change may have happened, or the sites were taken and
// the raise was not.
int setMinPinLength(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
