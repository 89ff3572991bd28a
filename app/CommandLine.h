#pragma once

#include <optional>
#include <ostream>

// The command line, read as GNU tools read theirs. The program is interactive
// and takes no arguments; it answers only --help (-h) and --version (long
// options may be shortened, "--" ends the options), which end it before any
// key is looked for. Anything else is a usage error.
//
// Returns the exit status when the program ends here: 0 after --help or
// --version (written to out), 1 when that answer could not be written (a
// "write error" line on err), 2 after a usage error (two lines on err: what
// was wrong, and where to look for help). Returns nothing when there is no
// argument and the dialogue runs.
std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
