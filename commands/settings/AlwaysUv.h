#pragma once
// kelvoro-credman --always-uv=on|off: whether the key asks for its PIN at
// every use, declared rather than toggled.
#include <istream>
#include <ostream>

#include "commands/CommandLine.h"

// On the one key chosen: reads the key's alwaysUv option and sends
// toggleAlwaysUv only when it differs from request.alwaysUv, then says what
// the key's getInfo shows. Returns 0 when the key shows the setting (also
// when it did already, with nothing sent); 1 when nothing was changed (the
// key lacks the option, has no PIN, refused); 2 when no single key is there;
// 3 when the change may have happened.
int alwaysUv(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);
