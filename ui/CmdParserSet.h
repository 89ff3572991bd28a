#pragma once
// The menu entries of one screen: items are chosen by number, commands by
// letter.
#include <memory>
#include <string>
#include <vector>

#include "app/Events.h"
#include "ui/CmdParser.h"
#include "ui/LineInput.h"

template <class Machine>
class CmdParserSet {
public:
    using Parsers = std::vector<std::unique_ptr<CmdParser<Machine>>>;

    explicit CmdParserSet(Machine& machine) : machine(machine) {}
    CmdParserSet(const CmdParserSet&) = delete;
    CmdParserSet& operator=(const CmdParserSet&) = delete;

    // Items go first, then commands; each list in the order it was filled.
    ~CmdParserSet() {
        release(items);
        release(commands);
    }

    template <class EventType>
    void addCommand(const EventType& event, const std::string& key, const std::string& description) {
        commands.push_back(std::make_unique<MatchCmdParser<Machine, EventType>>(machine, event, key, description));
    }

    void addItem(const Event::ItemSelected& event, const std::string& key, const std::string& description) {
        items.push_back(
            std::make_unique<MatchCmdParser<Machine, Event::ItemSelected>>(machine, event, key, description));
    }

    // A number is offered to the items only, anything else to the commands
    // only; the first entry that accepts the line ends the search.
    bool parse(const std::string& line) {
        for (auto& parser : isNumber(line) ? items : commands) {
            if (parser->parse(line)) return true;
        }
        return false;
    }

    // The whole menu as one text: the items, a blank line if there were any,
    // one "Enter: " line per command, and two blank lines.
    std::string menuText() const {
        std::string text;
        for (const auto& parser : items) text += parser->menuLine() + "\n";
        if (!items.empty()) text += "\n";
        for (const auto& parser : commands) text += "Enter: " + parser->menuLine() + "\n";
        text += "\n\n";
        return text;
    }

    Machine& machine;
    Parsers commands;
    Parsers items;

private:
    static void release(Parsers& parsers) {
        for (auto& parser : parsers) parser.reset();
        parsers.clear();
    }
};
