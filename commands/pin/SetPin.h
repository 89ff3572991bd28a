#pragma once
// kelvoro-credman --set-pin: the first PIN of a key that has none.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen (commands/KeyChoice.h): asks for the new PIN twice
// (commands/pin/NewPinPrompt.h) and sets it. A key that has a PIN already is sent
// to --change-pin. Returns 0 when the PIN is set; 1 when the key has one, the
// tries were used up, the input ended or the key refused or went away; 2
// when no single key is there to work on.
int setPin(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
