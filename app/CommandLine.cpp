#include "app/CommandLine.h"

#include <getopt.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr int usageErrorStatus = 2;  // as getopt-based tools exit on a wrong option
constexpr int writeErrorStatus = 1;  // as GNU tools exit when their answer cannot be written

constexpr std::string_view usage =
    "Usage: kelvoro-credman [--help | --version | --list-keys [--format=FORMAT]]\n"
    "\n"
    "List and delete the discoverable credentials (resident keys) stored on\n"
    "KelvoroMFA FIDO2 security keys plugged in over USB.\n"
    "\n"
    "Without options the program is interactive: it lists the keys, asks for the\n"
    "chosen key's PIN and reads commands, numbers and PINs from standard input.\n"
    "\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "      --list-keys      list the KelvoroMFA keys plugged in once and exit; asks\n"
    "                       no PIN, reads no input and changes nothing on a key\n"
    "      --format=FORMAT  the list's format: text (the default), json or csv\n"
    "\n"
    "Exit status of --list-keys: 0 when every key found was read (also when there\n"
    "is none), 1 when a key could not be opened or read (the others are listed)\n"
    "or the list could not be written, 2 for a usage error.\n"
    "\n"
    "The manual page: man kelvoro-credman\n";

constexpr std::string_view version = "kelvoro-credman " KELVORO_VERSION "\n";

// getopt_long's values for the options without a letter, above every char.
constexpr int optVersion = 0x100;
constexpr int optListKeys = 0x101;
constexpr int optFormat = 0x102;

constexpr option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, optVersion},
    {"list-keys", no_argument, nullptr, optListKeys},
    {"format", required_argument, nullptr, optFormat},
    {nullptr, 0, nullptr, 0},
};

struct FormatName {
    std::string_view name;
    ListFormat format;
};
constexpr FormatName formats[] = {{"text", ListFormat::Text}, {"json", ListFormat::Json}, {"csv", ListFormat::Csv}};

// getopt_long's own messages, written here with the program's name rather
// than argv[0], for the option it refused: `optionValue` is its optopt (0 for
// an unknown or ambiguous long option), `argument` the last word it read.
std::string refusal(int optionValue, std::string_view argument) {
    if (optionValue == 0) return "unrecognized option '" + std::string(argument) + "'";
    for (const option& o : longOptions) {
        if (o.name == nullptr || o.val != optionValue || argument.substr(0, 2) != "--") continue;
        if (o.has_arg == no_argument) return "option '--" + std::string(o.name) + "' doesn't allow an argument";
        return "option '--" + std::string(o.name) + "' requires an argument";
    }
    return "invalid option -- '" + std::string(1, static_cast<char>(optionValue)) + "'";
}

ProgramRequest usageError(const std::string& problem, std::ostream& err) {
    err << "kelvoro-credman: " << problem << "\n"
        << "Try 'kelvoro-credman --help' for more information.\n";
    ProgramRequest request;
    request.exitStatus = usageErrorStatus;
    return request;
}

ProgramRequest answered(std::string_view text, std::ostream& out, std::ostream& err) {
    ProgramRequest request;
    request.exitStatus = writeAll(text, out, err);
    return request;
}

}  // namespace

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

ProgramRequest readCommandLine(int argc, char* argv[], std::ostream& out, std::ostream& err) {
    ProgramRequest request;
    bool formatGiven = false;
    // The messages are the program's own; 0 starts getopt afresh, should the
    // command line be read more than once in a process.
    opterr = 0;
    optind = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, "h", longOptions, nullptr);
        if (c == -1) break;
        switch (c) {
            case 'h': return answered(usage, out, err);
            case optVersion: return answered(version, out, err);
            case optListKeys: request.listKeys = true; break;
            case optFormat: {
                const std::string_view name = optarg;
                bool known = false;
                for (const FormatName& f : formats) {
                    if (f.name != name) continue;
                    request.format = f.format;
                    known = true;
                }
                if (!known) {
                    return usageError("invalid argument '" + std::string(name) +
                                          "' for '--format'; valid arguments are 'text', 'json', 'csv'",
                                      err);
                }
                formatGiven = true;
                break;
            }
            default:
                // getopt_long has passed the word of a refused long option; a
                // refused letter is named by itself.
                return usageError(refusal(optopt, argv[optind - 1]), err);
        }
    }
    if (optind < argc) return usageError("extra operand '" + std::string(argv[optind]) + "'", err);
    if (formatGiven && !request.listKeys) return usageError("option '--format' needs '--list-keys'", err);
    return request;
}
