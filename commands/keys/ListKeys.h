#pragma once
// kelvoro-credman --list-keys: the keys of the supported vendor listed once,
// without the dialogue.
#include <ostream>

#include "commands/ListFormat.h"

// Lists every key of the supported vendor plugged in, in the given format, on
// out. Asks for no PIN, reads nothing from standard input and changes nothing
// on a key. Returns 0 when every key found was read, none included; 1 when a
// key could not be opened or read (the list still holds it, with the reason),
// when the keys could not be looked for at all, or when the list could not be
// written (a line on err says so).
int listKeys(ListFormat format, std::ostream& out, std::ostream& err);
