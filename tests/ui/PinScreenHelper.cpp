// Runs the PIN prompt on the real standard input and output, for the tests
// that drive it through a pseudo-terminal. It never prints the PIN; it says
// whether the PIN read equals the one given on its command line, and whether
// the terminal echoes after the prompt.
//
//   ui_pin_screen_helper <expected PIN>   read the PIN from the terminal
//   ui_pin_screen_helper --failing-read   the read throws half-way; says
//                                         which exception came out
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "FakeMachine.h"
#include "ui/PinEnterInteraction.h"
#include "ui/StreamInteractor.h"

namespace {

using Console = StreamInteractor<std::cin, std::cout>;

// Input that breaks down after the first characters of a PIN.
class FailingInput : public std::streambuf {
protected:
    int_type underflow() override {
        if (handedOut) throw std::runtime_error("input device failed");
        handedOut = true;
        setg(text, text, text + 2);
        return traits_type::to_int_type(text[0]);
    }

private:
    char text[2] = {'4', '2'};
    bool handedOut = false;
};

const char* echoState() {
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return "[no terminal]";
    return (mode.c_lflag & ECHO) ? "[echo on]" : "[echo off]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FakeMachine machine;

    if (std::strcmp(argv[1], "--failing-read") == 0) {
        FailingInput failing;
        std::streambuf* terminal = std::cin.rdbuf(&failing);
        std::cin.exceptions(std::ios::badbit);
        try {
            EnumPinEnterInteraction<FakeMachine, Console>(machine).run();
            std::cout << "[read succeeded]\n";
        } catch (const std::ios_base::failure&) {
            // The stream's own failure in place of the input's: the input's
            // exception was lost on the way out.
            std::cout << "[stream failed]\n";
        } catch (const std::exception& e) {
            std::cout << "[read failed: " << e.what() << "]\n";
        }
        std::cin.exceptions(std::ios::goodbit);
        std::cin.rdbuf(terminal);
        std::cout << echoState() << "\n[done]\n" << std::flush;
        return 0;
    }

    EnumPinEnterInteraction<FakeMachine, Console>(machine).run();
    const bool matches = machine.pins.size() == 1 && machine.pins[0] == argv[1];
    std::cout << (matches ? "[pin matches]\n" : "[pin differs]\n") << echoState() << "\n[type a line]\n" << std::flush;
    std::string line;
    std::getline(std::cin, line);
    std::cout << "[line read]\n[done]\n" << std::flush;
    return 0;
}
