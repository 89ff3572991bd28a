#include "commands/WriteAll.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr int writeErrorStatus = 1;  // as GNU tools exit when their answer cannot be written
}

int writeAll(std::string_view text, std::ostream& out, std::ostream& err) {
    errno = 0;
    out << text;
    out.flush();
    if (out) return 0;
    const int error = errno;
    err << "kelvoro-credman: write error";
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
    return writeErrorStatus;
}
