#pragma once
// kelvoro-credman --change-pin: a key's PIN changed, also where the key
// demands a new one before anything else.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen (commands/KeyChoice.h): asks for the current PIN,
// then the new one twice (commands/pin/NewPinPrompt.h), and changes it. A wrong
// current PIN gives the dialogue's texts (attempts left, blocked,
// auth-blocked). Returns 0 when the PIN is changed; 1 when it is not; 2 when
// no single key is there to work on.
int changePin(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
