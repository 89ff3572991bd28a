#pragma once
// kelvoro-credman --rename-credential=ID: a credential's user name, display
// name or both replaced on its key (CTAP 2.1's updateUserInformation).
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen (commands/KeyChoice.h), a key with CTAP 2.1
// credential management: asks the PIN once, finds the credential whose ID is
// exactly request.credentialId (in the relying party request.rpId names,
// where given), shows it as it is on err, sends its user entity with the user
// ID it has, the names given and the current one of a name not given, then
// reads it back from the key and shows it on out. Returns 0 when the key
// holds the new names (or held them already: nothing is sent); 1 when the
// key cannot rename, the credential is not on it, a PIN was refused, the key
// refused or failed, the read-back differs, or the outcome could not be
// written; 2 when no single key is there to work on.
int renameCredential(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
