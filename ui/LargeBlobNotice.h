#pragma once
// The line on standard error for a credential that was deleted while its
// large blob could not be removed with it. Standard output, the deletion's
// report, stays as it is: the credential is deleted either way.
#include <cstdint>
#include <ostream>
#include <string>

// "kelvoro-credman: KelvoroMFA key 123456: the credential was deleted, but its
// large blob stayed on the key (WHY); remove it with: kelvoro-credman
// --clean-large-blobs --key=123456". Where the removal got no answer
// (`answered` false) the line says it may have been made, and the same command
// finds out. Written with its line end, flushed at once.
void writeLargeBlobStayed(std::ostream& out, std::uint64_t serialNumber, bool answered, const std::string& why);
