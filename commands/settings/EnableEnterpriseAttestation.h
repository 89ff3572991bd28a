#pragma once
// kelvoro-credman --enable-enterprise-attestation: lets a key that offers it
// give enterprise attestation. Only a reset turns it off again.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen: where its getInfo offers ep and shows it off, sends
// enableEnterpriseAttestation and says what the key's getInfo shows. Returns
// 0 when it shows it enabled (also when it did already, with nothing sent);
// 1 when nothing was changed; 2 when no single key is there; 3 when the
// change may have happened.
int enableEnterpriseAttestation(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
