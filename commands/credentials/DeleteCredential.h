#pragma once
// kelvoro-credman --delete-credential=ID: one credential deleted by its full
// ID, with the dialogue's confirmation.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen (commands/KeyChoice.h): asks the PIN, finds the
// credential whose ID is exactly request.credentialId, shows what will be
// deleted (RP ID, user name, display name, ID), asks the PIN again as the
// confirmation and deletes it. Prompts and what went wrong go to err, the
// outcome to out. Returns 0 when it was deleted; 1 when it is not on the key,
// a PIN was refused or the key failed (nothing deleted), or the outcome could
// not be written; 2 when no single key is there to work on.
int deleteCredential(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
