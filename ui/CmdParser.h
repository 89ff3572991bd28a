#pragma once
// A menu entry: the key the user types, the text printed beside it, and the
// event raised on the state machine when a line selects it.
#include <string>

#include "ui/LineInput.h"

template <class Machine>
class CmdParser {
public:
    CmdParser(Machine& machine, std::string description) : machine(machine), description(std::move(description)) {}
    CmdParser(const CmdParser&) = delete;
    CmdParser& operator=(const CmdParser&) = delete;

    // The key as shown in the menu.
    virtual std::string label() const = 0;
    virtual ~CmdParser() = default;
    // Raises the entry's event and returns true when the line selects it.
    virtual bool parse(const std::string& line) = 0;

    // The label, then a blank and the description when there is one.
    std::string menuLine() const { return description.empty() ? label() : label() + " " + description; }

protected:
    Machine& machine;
    std::string description;
};

// Lower-cases the letters A to Z; every other byte stays as it is.
inline std::string asciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

template <class Machine, class EventType>
class MatchCmdParser : public CmdParser<Machine> {
public:
    MatchCmdParser(Machine& machine, const EventType& event, const std::string& key, const std::string& description)
        : CmdParser<Machine>(machine, description), key(key), event(event) {}

    // "[12]" for a number, "[F]" for a letter; a longer word shows only its
    // first character in brackets: "[T]ry".
    std::string label() const override {
        if (key.empty()) return std::string();
        if (isNumber(key)) return "[" + key + "]";
        return "[" + key.substr(0, 1) + "]" + key.substr(1);
    }

    // Case is ignored. A single character selects the entry whose key starts
    // with it, unless it is a digit (so "1" never selects the item "12");
    // otherwise the whole key must be typed.
    bool parse(const std::string& line) override {
        const std::string lowerLine = asciiLower(line);
        const std::string lowerKey = asciiLower(key);
        const bool firstCharacter =
            lowerLine.size() == 1 && !lowerKey.empty() && lowerLine[0] == lowerKey[0] && !isNumber(lowerLine);
        if (!firstCharacter && lowerLine != lowerKey) return false;
        const EventType raised = event;
        this->machine.process_event(raised);
        return true;
    }

private:
    std::string key;
    EventType event;
};
