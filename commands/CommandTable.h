#pragma once
// The commands outside the dialogue, one row each, and the options that go
// with them. getopt's table, --help, the usage errors that name what goes with
// what, and the dispatch are all made from these rows: a new command is a new
// row (and its entry function), nothing else.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CommandLine.h"

// What a command acts on. --help lists the commands in these groups, in this
// order.
enum class CommandGroup : std::uint8_t { Keys, Credentials, Pin, Settings, Fingerprints };

// The options that go with commands, one bit each; a command's row says which
// it takes.
enum Modifier : unsigned {
    ModKey = 1U << 0,
    ModFormat = 1U << 1,
    ModUserName = 1U << 2,
    ModDisplayName = 1U << 3,
    ModRpId = 1U << 4,
    ModMinPinLengthRp = 1U << 5,
    ModName = 1U << 6,
};

// A command: takes the parsed request and the three streams, returns the exit
// status.
using CommandEntry = int (*)(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err);

// Stores an option's argument in the request. Returns the text of the usage
// error when the argument does not fit (without the program's name), empty
// when it does.
using ArgumentReader = std::string (*)(ProgramRequest& request, std::string_view argument);

struct CommandRow {
    Command command;
    std::string_view name;      // the long option, without its dashes
    std::string_view argument;  // the argument's name in --help ("ID"); empty: takes none
    CommandGroup group;
    std::string_view help;        // one paragraph; --help wraps it
    unsigned modifiers;           // the Modifier bits of the options it takes
    bool readsInput;              // reads a PIN or a confirmation from standard input
    ArgumentReader readArgument;  // null for a command without an argument
    CommandEntry run;
};

struct ModifierRow {
    Modifier bit;
    std::string_view name;      // the long option, without its dashes
    std::string_view argument;  // the argument's name in --help
    std::string_view help;      // one paragraph; --help wraps it
    bool repeatable;            // each use adds a value; otherwise the last one holds
    ArgumentReader readArgument;
};

// Every command, in the order --help lists them within their groups and the
// usage errors name them.
const std::vector<CommandRow>& commandRows();
// Every option that goes with a command, in --help's order.
const std::vector<ModifierRow>& modifierRows();

// The row of a command; null for the dialogue.
const CommandRow* commandRow(Command command);

// The group's heading in --help ("Keys").
std::string_view groupHeading(CommandGroup group);
