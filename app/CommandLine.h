#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "app/KeyListFormats.h"

// What the command line asks for. Without options the program is the
// interactive dialogue; --list-keys lists the keys once and ends it.
struct ProgramRequest {
    // Set when the program ends on the command line itself: after --help or
    // --version, or a usage error.
    std::optional<int> exitStatus;
    bool listKeys = false;
    ListFormat format = ListFormat::Text;
};

// The command line, read with getopt_long as GNU tools read theirs: long
// options may be shortened, options and operands may be mixed, "--" ends the
// options. --help (-h) and --version answer and end the program before any key
// is looked for; the first option that asks for an answer gives it, and a
// wrong one before it is a usage error. The program takes no operand.
//
// exitStatus is 0 after --help or --version (written to out), 1 when that
// answer could not be written (a "write error" line on err), 2 after a usage
// error (two lines on err: what was wrong, and where to look for help).
ProgramRequest readCommandLine(int argc, char* argv[], std::ostream& out, std::ostream& err);

// Writes the text and makes sure it reached its destination: 0 when it did,
// else 1 after a line on err, "kelvoro-credman: write error: " and the
// system's reason.
int writeAll(std::string_view text, std::ostream& out, std::ostream& err);
