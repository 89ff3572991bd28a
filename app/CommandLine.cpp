#include "app/CommandLine.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int usageErrorStatus = 2;  // as getopt-based tools exit on a wrong option
constexpr int writeErrorStatus = 1;  // as GNU tools exit when their answer cannot be written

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

constexpr std::string_view version = "kelvoro-credman " KELVORO_VERSION "\n";

enum class Answer : std::uint8_t { None, Help, Version };

// What one argument that starts with "--" asks for, as getopt_long reads it:
// a long option may be shortened to any prefix of its name, and takes no
// value. Sets `problem` when it asks for nothing the program knows.
Answer longOption(std::string_view argument, std::string& problem) {
    const std::string_view text = argument.substr(2);
    const std::string_view name = text.substr(0, text.find('='));
    if (name.empty()) {
        problem = "unrecognized option '" + std::string(argument) + "'";
        return Answer::None;
    }
    struct Option {
        std::string_view name;
        Answer answer;
    };
    constexpr Option options[] = {{"help", Answer::Help}, {"version", Answer::Version}};
    for (const Option& option : options) {
        if (option.name.substr(0, name.size()) != name) continue;
        if (name.size() < text.size()) {
            problem = "option '--" + std::string(option.name) + "' doesn't allow an argument";
            return Answer::None;
        }
        return option.answer;
    }
    problem = "unrecognized option '" + std::string(argument) + "'";
    return Answer::None;
}

// What the first short option of "-xyz" asks for; only -h is known.
Answer shortOption(std::string_view argument, std::string& problem) {
    if (argument[1] == 'h') return Answer::Help;
    problem = "invalid option -- '" + std::string(1, argument[1]) + "'";
    return Answer::None;
}

// Writes the answer and makes sure it reached its destination.
int answer(std::string_view text, std::ostream& out, std::ostream& err) {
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

}  // namespace

std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Options are read in order, wherever they stand, until "--"; the first
    // that asks for an answer gives it, and a wrong one before it ends the
    // program. What is no option is an operand, which the program takes none of.
    std::vector<std::string_view> operands;
    bool optionsEnd = false;
    std::string problem;
    for (int i = 1; i < argc && problem.empty(); ++i) {
        const std::string_view argument = argv[i];
        Answer asked = Answer::None;
        if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument[1] == '-') {
            asked = longOption(argument, problem);
        } else {
            // A cluster such as "-hx" is read one letter at a time; the
            // first letter decides.
            asked = shortOption(argument, problem);
        }
        if (asked == Answer::Help) return answer(usage, out, err);
        if (asked == Answer::Version) return answer(version, out, err);
    }
    if (problem.empty() && operands.empty()) return std::nullopt;
    if (problem.empty()) problem = "extra operand '" + std::string(operands.front()) + "'";
    err << "kelvoro-credman: " << problem << "\n"
        << "Try 'kelvoro-credman --help' for more information.\n";
    return usageErrorStatus;
}
