#include <csignal>
#include <unistd.h>

#include "platform/Platform.h"

namespace platform {

namespace {

volatile sig_atomic_t noted = 0;
struct sigaction previousInt;
struct sigaction previousTerm;

// Without SA_RESTART: a wait for a device (poll, read) that the signal
// interrupts fails with EINTR, and the task looks at what was noted.
void note(int sig) { noted = sig; }

}  // namespace

bool errorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

InterruptWatch::InterruptWatch() {
    noted = 0;
    struct sigaction action = {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

int InterruptWatch::caught() const { return noted; }

}  // namespace platform
