#pragma once
// Base of every screen that ends in a menu: it registers the screen's entries,
// prints the screen and runs the prompt loop until one entry accepts a line.
#include <cstddef>
#include <string>

#include "app/Events.h"
#include "ui/CmdParser.h"
#include "ui/Interaction.h"
#include "ui/LineInput.h"

// A predefined command; it takes effect only on a screen that adds it.
template <class EventType>
struct CmdInfo {
    EventType event;
    std::string key;
    std::string description;
};

template <class Machine, class Interactor>
class CmdEnterInteraction : public Interaction<Machine, Interactor> {
public:
    using Interaction<Machine, Interactor>::Interaction;

    void run() override {
        addCommands();
        this->show();
        readInput();
    }

    // The longest line the prompt accepts; a longer one is a wrong command.
    static constexpr std::size_t kMaxLineLength = 9;

    // The prompt loop. At the end of input it moves to a new line and returns
    // without raising anything, so the dialogue ends.
    void readInput() override {
        std::istream& in = Interactor::in();
        for (;;) {
            this->write("Enter: ");
            std::string line;
            if (!readLine(in, line, kMaxLineLength)) {
                if (!line.empty()) {
                    this->write("A wrong command entered.\n");
                } else if (!in.good()) {
                    this->write("\n");
                    return;
                }
                continue;
            }
            // The whole line is offered, NUL bytes included: no key or number
            // holds one, so such a line is a wrong command.
            if (this->parsers.parse(line)) {
                this->write("\n");
                return;
            }
            if (isNumber(line)) {
                onInvalidNumber();
            } else {
                this->write("A wrong command entered.\n\n");
            }
        }
    }

protected:
    // Registers the screen's items, then its commands, exitCmd last.
    virtual void addCommands() = 0;
    // A number that no item accepted.
    virtual void onInvalidNumber() {}

    template <class EventType>
    void addCommand(const CmdInfo<EventType>& command) {
        this->parsers.addCommand(command.event, command.key, command.description);
    }

    // Writes the menu as one piece.
    void writeMenu() { this->write(this->parsers.menuText()); }

    const CmdInfo<Event::ShowFullId> showFullIdCmd{{}, "F", "to display full credential ID values"};
    const CmdInfo<Event::Back> updateListCmd{{}, "U", "to update KelvoroMFA list"};
    const CmdInfo<Event::Back> backToListCmd{{}, "B", "to get back to KelvoroMFA list"};
    const CmdInfo<Event::Exit> exitCmd{{}, "E", "to exit"};
};
