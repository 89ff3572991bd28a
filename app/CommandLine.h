#pragma once

#include <optional>
#include <ostream>

// The command line. The program is interactive and takes no arguments; it
// answers only --help (-h) and --version, which end it before any key is
// looked for. Anything else is a usage error.
//
// Returns the exit status when the program ends here: 0 after --help or
// --version (written to out), 2 after a usage error (the usage written to
// err). Returns nothing when there is no argument and the dialogue runs.
std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
