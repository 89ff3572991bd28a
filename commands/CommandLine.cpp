#include "commands/CommandLine.h"

#include <getopt.h>

#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/WriteAll.h"

namespace {

constexpr int usageErrorStatus = 2;  // as getopt-based tools exit on a wrong option

constexpr std::string_view usageHead =
    "Usage: kelvoro-credman [--help | --version]\n"
    "  or:  kelvoro-credman COMMAND [OPTION]...\n"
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
    "      --version               show the version and exit\n";

constexpr std::string_view usageTail =
    "\n"
    "Exit status: 0 when done (also when there is no key to list); 1 when nothing\n"
    "was changed: a key refused, or could not be opened or read (the other keys\n"
    "are still listed), or the answer could not be written; 2 for a usage error,\n"
    "or when no key, or no single key, is there to work on; 3 when a key may have\n"
    "been changed: it gave no answer to the change, or the change was made and\n"
    "its report could not be written.\n"
    "\n"
    "The manual page: man kelvoro-credman; in a clone, before it is installed:\n"
    "man -l build/packaging/kelvoro-credman.1 (make man builds it and opens it)\n";

constexpr std::string_view version = "kelvoro-credman " KELVORO_VERSION "\n";

// --help's columns: an option from the 7th, its help from the 31st, no line
// past the 79th.
constexpr std::size_t optionColumn = 6;
constexpr std::size_t helpColumn = 30;
constexpr std::size_t lastColumn = 79;

// getopt_long's values for the options without a letter, above every char:
// the commands by their row, then the options that go with them by theirs.
constexpr int optVersion = 0x100;
constexpr int firstCommandValue = 0x200;
constexpr int firstModifierValue = 0x400;

int commandValue(std::size_t row) { return firstCommandValue + static_cast<int>(row); }
int modifierValue(std::size_t row) { return firstModifierValue + static_cast<int>(row); }

const std::vector<option>& longOptions() {
    // getopt_long reads each name up to its NUL: the names are kept here as
    // strings of their own.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const CommandRow& command : commandRows()) all.emplace_back(command.name);
        for (const ModifierRow& modifier : modifierRows()) all.emplace_back(modifier.name);
        return all;
    }();
    static const std::vector<option> options = [] {
        std::vector<option> all = {{"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, optVersion}};
        const std::vector<CommandRow>& commands = commandRows();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            all.push_back({names[i].c_str(), commands[i].argument.empty() ? no_argument : required_argument, nullptr,
                           commandValue(i)});
        }
        const std::vector<ModifierRow>& modifiers = modifierRows();
        for (std::size_t i = 0; i < modifiers.size(); ++i) {
            all.push_back({names[commands.size() + i].c_str(), required_argument, nullptr, modifierValue(i)});
        }
        all.push_back({nullptr, 0, nullptr, 0});
        return all;
    }();
    return options;
}

// One entry of --help: the option (and its argument) at optionColumn, the
// help wrapped from helpColumn on, on the option's line when it fits there.
std::string helpEntry(std::string_view name, std::string_view argument, const std::string& help) {
    std::string entry = std::string(optionColumn, ' ') + "--" + std::string(name);
    if (!argument.empty()) entry += "=" + std::string(argument);
    std::string line;
    if (entry.size() + 2 <= helpColumn) {
        line = entry + std::string(helpColumn - entry.size(), ' ');
        entry.clear();
    } else {
        entry += '\n';
        line = std::string(helpColumn, ' ');
    }
    std::size_t at = 0;
    bool lineEmpty = true;
    while (at < help.size()) {
        const std::size_t space = help.find(' ', at);
        const std::string word = help.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? help.size() : space + 1;
        if (!lineEmpty && line.size() + 1 + word.size() > lastColumn) {
            entry += line + '\n';
            line = std::string(helpColumn, ' ');
            lineEmpty = true;
        }
        if (!lineEmpty) line += ' ';
        line += word;
        lineEmpty = false;
    }
    return entry + line + '\n';
}

// The options a command takes, as --help names them after its help.
std::string modifiersOf(const CommandRow& command) {
    std::string named;
    for (const ModifierRow& modifier : modifierRows()) {
        if ((command.modifiers & modifier.bit) == 0) continue;
        named += " [--" + std::string(modifier.name) + "]";
        if (modifier.repeatable) named += "...";
    }
    return named;
}

std::string usageText() {
    std::string text(usageHead);
    for (const CommandGroup group : {CommandGroup::Keys, CommandGroup::Credentials, CommandGroup::Pin,
                                     CommandGroup::Settings, CommandGroup::Fingerprints}) {
        std::string entries;
        for (const CommandRow& command : commandRows()) {
            if (command.group != group) continue;
            entries += helpEntry(command.name, command.argument, std::string(command.help) + modifiersOf(command));
        }
        if (!entries.empty()) text += "\n" + std::string(groupHeading(group)) + ":\n" + entries;
    }
    text += "\nOptions of the commands:\n";
    for (const ModifierRow& modifier : modifierRows()) {
        text += helpEntry(modifier.name, modifier.argument, std::string(modifier.help));
    }
    return text + std::string(usageTail);
}

// The long options a word abbreviates, as getopt_long matches them.
std::string possibilities(std::string_view word) {
    const std::string_view name =
        word.substr(2, word.find('=') == std::string_view::npos ? std::string_view::npos : word.find('=') - 2);
    std::string found;
    for (const option& o : longOptions()) {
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
    for (const option& o : longOptions()) {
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

// "'--a'", "'--a' or '--b'", "one of '--a', '--b', '--c'": the commands that
// take an option, as its usage error names them.
std::string commandsTaking(const ModifierRow& modifier) {
    std::vector<std::string> names;
    for (const CommandRow& command : commandRows()) {
        if ((command.modifiers & modifier.bit) != 0) names.push_back("'--" + std::string(command.name) + "'");
    }
    if (names.size() == 1) return names[0];
    if (names.size() == 2) return names[0] + " or " + names[1];
    std::string list = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : ", ") + names[i];
    return list;
}

}  // namespace

ProgramRequest readCommandLine(int argc, char* argv[], std::ostream& out, std::ostream& err) {
    ProgramRequest request;
    const std::vector<CommandRow>& commands = commandRows();
    const std::vector<ModifierRow>& modifiers = modifierRows();
    const CommandRow* given = nullptr;
    unsigned modifiersGiven = 0;
    // A command's argument is read once the whole line is, so that a usage
    // error of the line comes first.
    std::string commandArgument;
    // The messages are the program's own; 0 starts getopt afresh, should the
    // command line be read more than once in a process.
    opterr = 0;
    optind = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, "h", longOptions().data(), nullptr);
        if (c == -1) break;
        if (c == 'h') return answered(usageText(), out, err);
        if (c == optVersion) return answered(version, out, err);
        if (c >= firstCommandValue && c < firstCommandValue + static_cast<int>(commands.size())) {
            const CommandRow& command = commands[static_cast<std::size_t>(c - firstCommandValue)];
            if (given != nullptr && given != &command) {
                return usageError("options '--" + std::string(given->name) + "' and '--" + std::string(command.name) +
                                      "' cannot be combined",
                                  err);
            }
            // The same command twice with an argument would leave one of the
            // two unheard.
            if (given != nullptr && !command.argument.empty())
                return usageError("option '--" + std::string(command.name) + "' may be given only once", err);
            given = &command;
            if (optarg != nullptr) commandArgument = optarg;
            continue;
        }
        if (c >= firstModifierValue && c < firstModifierValue + static_cast<int>(modifiers.size())) {
            const ModifierRow& modifier = modifiers[static_cast<std::size_t>(c - firstModifierValue)];
            // Every option that goes with a command takes an argument: getopt_long sets optarg.
            const std::string problem = modifier.readArgument(request, optarg != nullptr ? optarg : "");
            if (!problem.empty()) return usageError(problem, err);
            modifiersGiven |= modifier.bit;
            continue;
        }
        // getopt_long has passed the word of a refused long option; a refused
        // letter is named by itself.
        return usageError(refusal(optopt, argv[optind - 1]), err);
    }
    if (optind < argc) {
        const std::string operand = argv[optind];
        std::string problem = "extra operand '" + operand + "'";
        // A serial number or a node after a command that takes --key was
        // most likely meant as the key.
        const bool keyLike = !operand.empty() && (operand.find_first_not_of("0123456789") == std::string::npos ||
                                                  operand.rfind("/dev/", 0) == 0);
        if (given != nullptr && (given->modifiers & ModKey) != 0 && (modifiersGiven & ModKey) == 0 && keyLike)
            problem += "; to choose the key, give --key=" + operand;
        return usageError(problem, err);
    }
    const unsigned taken = given == nullptr ? 0 : given->modifiers;
    for (const ModifierRow& modifier : modifiers) {
        if ((modifiersGiven & modifier.bit) == 0 || (taken & modifier.bit) != 0) continue;
        return usageError("option '--" + std::string(modifier.name) + "' needs " + commandsTaking(modifier), err);
    }
    if (given == nullptr) return request;
    request.command = given->command;
    if (given->readArgument != nullptr) {
        const std::string problem = given->readArgument(request, commandArgument);
        if (!problem.empty()) return usageError(problem, err);
    }
    return request;
}
