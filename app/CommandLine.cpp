#include "app/CommandLine.h"

#include <string_view>

namespace {

constexpr int usageErrorStatus = 2;  // as getopt-based tools exit on a wrong option

constexpr std::string_view usage =
    "Usage: kelvoro-credman [--help | --version]\n"
    "\n"
    "List and delete the discoverable credentials (resident keys) stored on\n"
    "KelvoroMFA FIDO2 security keys plugged in over USB.\n"
    "\n"
    "The program is interactive: it lists the keys, asks for the chosen key's PIN\n"
    "and reads commands, numbers and PINs from standard input. It takes no other\n"
    "arguments.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The manual page: man kelvoro-credman\n";

}  // namespace

std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc <= 1) return std::nullopt;
    if (argc == 2) {
        const std::string_view argument = argv[1];
        if (argument == "--help" || argument == "-h") {
            out << usage;
            return 0;
        }
        if (argument == "--version") {
            out << "kelvoro-credman " KELVORO_VERSION "\n";
            return 0;
        }
        err << "kelvoro-credman: unknown argument '" << argument << "'\n\n";
    } else {
        err << "kelvoro-credman: too many arguments\n\n";
    }
    err << usage;
    return usageErrorStatus;
}
