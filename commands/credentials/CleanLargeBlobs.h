#pragma once
// kelvoro-credman --clean-large-blobs: the entries of a key's large-blob array
// that no credential on the key can open, removed.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen (commands/KeyChoice.h): asks the PIN, lists the
// credentials, reads the large-blob array (no PIN needed) and finds the
// entries none of the credentials' largeBlobKeys opens. Without any, says so
// on out and writes nothing. Otherwise names how many and their sizes, asks
// the PIN again as the confirmation and writes the array without them. An
// array whose checksum fails libfido2 reads as empty, so it is never written
// over. Returns 0 when there was nothing to remove or it was removed; 1 when a
// PIN was refused, the key keeps no large blobs or refused, and nothing was
// written; 2 when no single key is there to work on; 3 when the key gave no
// answer to the write (it may have been made) or the report could not be
// written (commands/ChangeOutcome.h).
int cleanLargeBlobs(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
