#include "platform/Platform.h"

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The terminal settings to put back if a signal ends the program while echo is
// off. Written before the handlers are installed, read only by them.
termios savedMode{};
volatile sig_atomic_t echoIsOff = 0;
struct sigaction previousActions[sizeof kSignals / sizeof kSignals[0]];

void restoreEchoAndReraise(int sig) {
    if (echoIsOff) {
        termios mode = savedMode;
        mode.c_lflag |= ECHO;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        echoIsOff = 0;
    }
    // Take the signal's default effect now that the terminal is usable again.
    signal(sig, SIG_DFL);
    raise(sig);
}

void installRestoreHandlers() {
    struct sigaction action{};
    action.sa_handler = restoreEchoAndReraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        sigaction(kSignals[i], &action, &previousActions[i]);
    }
}

void removeRestoreHandlers() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        sigaction(kSignals[i], &previousActions[i], nullptr);
    }
}

}  // namespace

void setInputEcho(bool on) {
    if (!isatty(STDIN_FILENO)) return;
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
    if (on) {
        mode.c_lflag |= ECHO;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        if (echoIsOff) {
            echoIsOff = 0;
            removeRestoreHandlers();
        }
    } else {
        savedMode = mode;
        if (!echoIsOff) {
            installRestoreHandlers();
            echoIsOff = 1;
        }
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
}

}  // namespace platform
