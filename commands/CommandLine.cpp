#include "commands/CommandLine.h"

#include <getopt.h>

#include <cctype>
#include <string>
#include <string_view>

#include "commands/WriteAll.h"

namespace {

constexpr int usageErrorStatus = 2;  // as getopt-based tools exit on a wrong option

constexpr std::string_view usage =
    "Usage: kelvoro-credman [--help | --version]\n"
    "  or:  kelvoro-credman --list-keys [--format=FORMAT]\n"
    "  or:  kelvoro-credman --list-credentials [--key=KEY] [--format=FORMAT]\n"
    "  or:  kelvoro-credman --delete-credential=ID [--key=KEY]\n"
    "  or:  kelvoro-credman --set-pin | --change-pin | --reset [--key=KEY]\n"
    "\n"
    "List and delete the discoverable credentials (resident keys) stored on\n"
    "KelvoroMFA FIDO2 security keys plugged in over USB, and look after their PINs.\n"
    "\n"
    "Without options the program is interactive: it lists the keys, asks for the\n"
    "chosen key's PIN and reads commands, numbers and PINs from standard input.\n"
    "\n"
    "A key's life:\n"
    "  kelvoro-credman --set-pin      give a new key its first PIN\n"
    "  kelvoro-credman                list its credentials and delete one\n"
    "  kelvoro-credman --change-pin   change its PIN\n"
    "  kelvoro-credman --reset        make it new again: deletes every credential\n"
    "                                 and the PIN (the only way back from a\n"
    "                                 blocked PIN)\n"
    "\n"
    "  -h, --help                  show this help and exit\n"
    "      --version               show the version and exit\n"
    "      --list-keys             list the KelvoroMFA keys plugged in, once; asks\n"
    "                              no PIN, reads no input, changes nothing\n"
    "      --list-credentials      list the credentials of each key, asking each\n"
    "                              key's PIN once\n"
    "      --delete-credential=ID  delete the credential with this full ID (hex, as\n"
    "                              --list-credentials prints it), once the PIN is\n"
    "                              entered a second time\n"
    "      --set-pin               set the first PIN of a key that has none\n"
    "      --change-pin            change the PIN of a key\n"
    "      --reset                 reset a key, once its serial number is typed,\n"
    "                              it is plugged in again and touched\n"
    "      --key=KEY               the key to work on: its serial number or its\n"
    "                              node (/dev/hidrawN); needed when several keys\n"
    "                              are plugged in\n"
    "      --format=FORMAT         the list's format: text (the default), json, csv\n"
    "\n"
    "Exit status: 0 when done (also when there is no key to list); 1 when a key\n"
    "could not be opened or read, refused, or went away (the other keys are still\n"
    "listed), or the answer could not be written; 2 for a usage error, or when no\n"
    "key, or no single key, is there to work on.\n"
    "\n"
    "The manual page: man kelvoro-credman\n";

constexpr std::string_view version = "kelvoro-credman " KELVORO_VERSION "\n";

// getopt_long's values for the options without a letter, above every char.
constexpr int optVersion = 0x100;
constexpr int optListKeys = 0x101;
constexpr int optFormat = 0x102;
constexpr int optListCredentials = 0x103;
constexpr int optDeleteCredential = 0x104;
constexpr int optSetPin = 0x105;
constexpr int optChangePin = 0x106;
constexpr int optReset = 0x107;
constexpr int optKey = 0x108;

constexpr option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, optVersion},
    {"list-keys", no_argument, nullptr, optListKeys},
    {"list-credentials", no_argument, nullptr, optListCredentials},
    {"delete-credential", required_argument, nullptr, optDeleteCredential},
    {"set-pin", no_argument, nullptr, optSetPin},
    {"change-pin", no_argument, nullptr, optChangePin},
    {"reset", no_argument, nullptr, optReset},
    {"key", required_argument, nullptr, optKey},
    {"format", required_argument, nullptr, optFormat},
    {nullptr, 0, nullptr, 0},
};

struct CommandOption {
    int value;
    Command command;
    const char* name;
};
constexpr CommandOption commandOptions[] = {
    {optListKeys, Command::ListKeys, "--list-keys"},
    {optListCredentials, Command::ListCredentials, "--list-credentials"},
    {optDeleteCredential, Command::DeleteCredential, "--delete-credential"},
    {optSetPin, Command::SetPin, "--set-pin"},
    {optChangePin, Command::ChangePin, "--change-pin"},
    {optReset, Command::Reset, "--reset"},
};

const char* commandName(Command command) {
    for (const CommandOption& c : commandOptions) {
        if (c.command == command) return c.name;
    }
    return "";
}

struct FormatName {
    std::string_view name;
    ListFormat format;
};
constexpr FormatName formats[] = {{"text", ListFormat::Text}, {"json", ListFormat::Json}, {"csv", ListFormat::Csv}};

// The long options a word abbreviates, as getopt_long matches them.
std::string possibilities(std::string_view word) {
    const std::string_view name =
        word.substr(2, word.find('=') == std::string_view::npos ? std::string_view::npos : word.find('=') - 2);
    std::string found;
    for (const option& o : longOptions) {
        if (o.name == nullptr || std::string_view(o.name).substr(0, name.size()) != name) continue;
        found += " '--" + std::string(o.name) + "'";
    }
    return found;
}

// getopt_long's own messages, written here with the program's name rather
// than argv[0], for the option it refused: `optionValue` is its optopt (0 for
// an unknown or ambiguous long option), `argument` the last word it read.
std::string refusal(int optionValue, std::string_view argument) {
    if (optionValue == 0) {
        if (argument.substr(0, 2) == "--" && argument.size() > 2 && argument[2] != '=') {
            const std::string candidates = possibilities(argument);
            if (candidates.find(' ', 1) != std::string::npos) {
                return "option '" + std::string(argument.substr(0, argument.find('='))) +
                       "' is ambiguous; possibilities:" + candidates;
            }
        }
        return "unrecognized option '" + std::string(argument) + "'";
    }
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

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

// The credential ID of --delete-credential, in either case; empty when the
// text is not a whole ID.
std::vector<unsigned char> credentialIdBytes(std::string_view text) {
    std::vector<unsigned char> bytes;
    if (text.size() % 2 != 0) return {};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return {};
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

bool takesFormat(Command command) { return command == Command::ListKeys || command == Command::ListCredentials; }
bool takesKey(Command command) { return command != Command::Dialogue && command != Command::ListKeys; }

}  // namespace

ProgramRequest readCommandLine(int argc, char* argv[], std::ostream& out, std::ostream& err) {
    ProgramRequest request;
    bool formatGiven = false;
    std::string credentialIdText;
    // The messages are the program's own; 0 starts getopt afresh, should the
    // command line be read more than once in a process.
    opterr = 0;
    optind = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, "h", longOptions, nullptr);
        if (c == -1) break;
        bool isCommand = false;
        for (const CommandOption& option : commandOptions) {
            if (option.value != c) continue;
            isCommand = true;
            if (request.command != Command::Dialogue && request.command != option.command) {
                return usageError("options '" + std::string(commandName(request.command)) + "' and '" + option.name +
                                      "' cannot be combined",
                                  err);
            }
            request.command = option.command;
        }
        if (isCommand) {
            if (c == optDeleteCredential) credentialIdText = optarg;
            continue;
        }
        switch (c) {
            case 'h': return answered(usage, out, err);
            case optVersion: return answered(version, out, err);
            case optKey:
                request.key = optarg;
                if (request.key->empty()) return usageError("option '--key' needs a serial number or a node", err);
                break;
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
    if (formatGiven && !takesFormat(request.command))
        return usageError("option '--format' needs '--list-keys' or '--list-credentials'", err);
    if (request.key && !takesKey(request.command)) {
        return usageError(
            "option '--key' needs one of '--list-credentials', '--delete-credential', '--set-pin', '--change-pin', "
            "'--reset'",
            err);
    }
    if (request.command == Command::DeleteCredential) {
        request.credentialId = credentialIdBytes(credentialIdText);
        if (request.credentialId.empty()) {
            return usageError("invalid credential ID '" + credentialIdText +
                                  "': give it in full, in hex, as --list-credentials prints it",
                              err);
        }
        if (request.credentialId.size() < kShortestCredentialId) {
            return usageError("credential ID '" + credentialIdText +
                                  "' is shortened: give it in full, as --list-credentials prints it",
                              err);
        }
    }
    return request;
}
