#pragma once
// Base of every screen. A state builds a screen with the machine, calls run()
// once and destroys it; the screen reports the user's answer by raising one
// event on the machine and never changes the state itself.
#include <string>

#include "ui/CmdParserSet.h"
#include "ui/LineInput.h"

// Writes one message and flushes it at once; the message carries its own line
// ends.
template <class Interactor>
void writeMessage(const std::string& text) {
    Interactor::out() << text << std::flush;
}

template <class Machine, class Interactor>
class Interaction {
public:
    explicit Interaction(Machine& machine) : machine(machine), parsers(machine) {}
    Interaction(const Interaction&) = delete;
    Interaction& operator=(const Interaction&) = delete;
    virtual ~Interaction() = default;

    virtual void run() = 0;
    // Prints everything the screen shows before it waits for input.
    virtual void show() = 0;
    // Waits for the answer and raises its event.
    virtual void readInput() = 0;

protected:
    static void write(const std::string& text) { writeMessage<Interactor>(text); }

    Machine& machine;
    CmdParserSet<Machine> parsers;
};
