#pragma once
// The two text forms of a credential ID.
#include <string>
#include <vector>

// Every byte as two upper-case hexadecimal digits, in order, no separators.
std::string fullCredentialId(const std::vector<unsigned char>& id);

// The first three and the last three characters of the full form around
// "...": 00112233445566778899AABBCCDDEEFF gives 001...EFF. An ID of fewer than
// two bytes is too short to shorten and is shown in its full form.
std::string shortCredentialId(const std::vector<unsigned char>& id);
