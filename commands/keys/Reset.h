#pragma once
// kelvoro-credman --reset: a key made new again, with every guard a
// destructive command needs.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen (commands/KeyChoice.h): names what will be lost (the
// key's name and serial number), asks for that serial number to be typed,
// has the key unplugged and plugged in again and checks that the same key
// came back, then sends the reset at once, within the key's time after
// power-up, asking for a touch. Prompts and what went wrong go to err, the
// outcome to out. Returns 0 when the key is reset; 1 when it is not (each
// way out says whether anything was deleted); 2 when no single key is there
// to work on.
int resetKey(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
