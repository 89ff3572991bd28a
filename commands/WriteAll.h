#pragma once
// The last step of every command: its answer written, and known to have arrived.
#include <ostream>
#include <string_view>

// Writes the text and makes sure it reached its destination: 0 when it did,
// else 1 after a line on err, "kelvoro-credman: write error: " and the
// system's reason.
int writeAll(std::string_view text, std::ostream& out, std::ostream& err);
