#pragma once
// Runs a screen against scripted input and captures everything it writes.
#include <iterator>
#include <sstream>
#include <string>

#include "ui/StreamInteractor.h"

inline std::istream scriptIn{nullptr};
inline std::ostream screenOut{nullptr};

using ScriptedInteractor = StreamInteractor<scriptIn, screenOut>;

struct Transcript {
    std::string output;  // everything the screen wrote
    std::string unread;  // the input the screen left for the next one
};

// Binds the two streams to string buffers for as long as it lives.
class ScriptedConsole {
public:
    explicit ScriptedConsole(const std::string& input) : inBuffer(input) {
        scriptIn.rdbuf(&inBuffer);
        screenOut.rdbuf(&outBuffer);
    }
    ~ScriptedConsole() {
        scriptIn.rdbuf(nullptr);
        screenOut.rdbuf(nullptr);
    }
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;

    Transcript transcript() { return {outBuffer.str(), std::string(std::istreambuf_iterator<char>(&inBuffer), {})}; }

private:
    std::stringbuf inBuffer;
    std::stringbuf outBuffer;
};

// Builds the screen with the machine and any further arguments, runs it once
// on the given input and destroys it.
template <template <class, class> class Screen, class Machine, class... Args>
Transcript runScreen(Machine& machine, const std::string& input, const Args&... args) {
    ScriptedConsole console(input);
    {
        Screen<Machine, ScriptedInteractor> screen(machine, args...);
        screen.run();
    }
    return console.transcript();
}
