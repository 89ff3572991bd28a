#pragma once
// One credential as the commands that change it show it, a field a line,
// its texts escaped: "  RP ID:         example.com\n" and so on.
#include <string>

#include "fido/Credential.h"

enum class UserIdLine : bool { Left, Shown };

std::string credentialLines(const Fido::Credential& credential, UserIdLine userId);
