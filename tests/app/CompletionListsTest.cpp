// The bash completion keeps its own lists of the commands and their options;
// they must say what the program's table of commands says, or Tab offers an
// option the program refuses (or hides one it takes).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "commands/CommandTable.h"

namespace {

// The completion's lists: each line "_kelvoro_credman_NAME='words'", by NAME.
std::map<std::string, std::string> completionLists() {
    std::ifstream file(KELVORO_COMPLETION_FILE);
    EXPECT_TRUE(file) << KELVORO_COMPLETION_FILE;
    std::map<std::string, std::string> lists;
    const std::string prefix = "_kelvoro_credman_";
    for (std::string line; std::getline(file, line);) {
        const std::size_t equals = line.find("='");
        if (line.compare(0, prefix.size(), prefix) != 0 || equals == std::string::npos || line.back() != '\'') continue;
        lists[line.substr(prefix.size(), equals - prefix.size())] = line.substr(equals + 2, line.size() - equals - 3);
    }
    return lists;
}

std::string variableName(std::string_view option) {
    std::string name(option);
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

void append(std::string& words, std::string_view word) {
    if (!words.empty()) words += ' ';
    words += word;
}

}  // namespace

TEST(CompletionLists, SayWhatTheTableOfCommandsSays) {
    std::map<std::string, std::string> expected;
    std::string& commands = expected["commands"];
    std::string& modifiers = expected["modifiers"];
    std::string& valued = expected["valued"];
    std::string& repeatable = expected["repeatable"];
    for (const CommandRow& command : commandRows()) {
        append(commands, command.name);
        if (!command.argument.empty()) append(valued, command.name);
    }
    for (const ModifierRow& modifier : modifierRows()) {
        append(modifiers, modifier.name);
        append(valued, modifier.name);
        if (modifier.repeatable) append(repeatable, modifier.name);
        std::string& with = expected["with_" + variableName(modifier.name)];
        for (const CommandRow& command : commandRows()) {
            if ((command.modifiers & modifier.bit) != 0) append(with, command.name);
        }
    }

    std::map<std::string, std::string> found = completionLists();
    for (const auto& [name, words] : expected) {
        EXPECT_EQ(found[name], words) << "_kelvoro_credman_" << name << " in " << KELVORO_COMPLETION_FILE;
    }
    // No list of an option the program no longer has.
    for (const auto& [name, words] : found) {
        if (name.rfind("with_", 0) == 0) {
            EXPECT_EQ(expected.count(name), 1U) << "_kelvoro_credman_" << name;
        }
    }
}
