#include "platform/Platform.h"

#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// While echo is off, signals that would leave the user's terminal without echo
// are caught, as OpenSSH's readpassphrase catches them:
// - those whose default action ends the process, SIGALRM (a time limit, such
//   as `timeout -s ALRM`) and SIGPIPE (a reader of the output that has gone)
//   among them: echo is switched on, then the signal is taken again with the
//   action it had before;
// - the job control stops (POSIX): echo is switched on before the process
//   stops;
// - SIGCONT, which also ends a stop by SIGSTOP (not catchable): echo is
//   switched off again, what was typed while the process was stopped is
//   thrown away, and the prompt is written again, as sudo and OpenSSH's
//   readpassphrase draw it again after fg (the stop's handler does this
//   itself when SIGCONT is ignored).
// Every handler is installed with SA_RESTART, so an interrupted read of
// standard input is taken up again: the PIN reader, which counts the prompts
// written again (promptRedraws), drops what it read before. A signal that is
// ignored when echo goes off (SIGHUP under nohup, a stop ignored by the
// parent) is left ignored.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGPIPE};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
constexpr std::size_t kHandledCount = sizeof kHandled / sizeof kHandled[0];

// Set while the PIN is being read; the handlers change the terminal only then.
volatile sig_atomic_t atPrompt = 0;
bool handlersInstalled = false;

// The prompt written again after a stop, and where. Set while atPrompt is 0,
// so the handlers never see it half-written.
char promptText[512];
std::size_t promptLength = 0;
int promptFd = STDERR_FILENO;
volatile sig_atomic_t redraws = 0;
bool caught[kHandledCount] = {};
struct sigaction previousActions[kHandledCount];

std::size_t indexOf(int sig) {
    std::size_t i = 0;
    while (i + 1 < kHandledCount && kHandled[i] != sig) ++i;
    return i;
}

template <std::size_t N>
bool isOneOf(int sig, const int (&signals)[N]) {
    for (int s : signals) {
        if (s == sig) return true;
    }
    return false;
}

sigset_t handledSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kHandled) sigaddset(&set, sig);
    return set;
}

// The terminal is this process's to change while its process group is in the
// terminal's foreground, or when the terminal is not its controlling terminal
// (no job control applies then). A job in the background leaves alone the
// terminal that its shell owns.
bool ownsTerminal() {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground == -1 || foreground == getpgrp();
}

// Only the echo flag is changed: what the shell or the user set while the
// process was stopped stays. Echo goes off with TCSAFLUSH, which throws away
// the input not yet read. Async-signal-safe: tcgetpgrp, getpgrp, tcgetattr and
// tcsetattr only.
bool setPromptEcho(bool on) {
    if (!atPrompt || !ownsTerminal()) return false;
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return false;
    if (on) {
        mode.c_lflag |= ECHO;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    } else {
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode);
    }
    return true;
}

// Continued in the terminal's foreground at the prompt: echo off, and the
// prompt again, from its start. Async-signal-safe: write only, besides the
// above.
void resumePrompt() {
    if (!setPromptEcho(false)) return;
    redraws = redraws + 1;
    std::size_t done = 0;
    while (done < promptLength) {
        const ssize_t n = write(promptFd, promptText + done, promptLength - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void restoreEchoAndReraise(int sig) {
    const int savedErrno = errno;
    setPromptEcho(true);
    atPrompt = 0;
    sigaction(sig, &previousActions[indexOf(sig)], nullptr);
    // NOLINTNEXTLINE(cert-err33-c): raise fails only for a signal number that does not exist
    raise(sig);  // taken when this handler returns and the signal is unblocked
    errno = savedErrno;
}

void stopWithEchoOn(int sig) {
    const int savedErrno = errno;
    setPromptEcho(true);
    struct sigaction ours = {};
    sigaction(sig, &previousActions[indexOf(sig)], &ours);
    // NOLINTNEXTLINE(cert-err33-c): raise fails only for a signal number that does not exist
    raise(sig);  // pending: the signal is blocked while its handler runs
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigset_t during;
    sigprocmask(SIG_UNBLOCK, &only, &during);  // the process stops in here
    sigprocmask(SIG_SETMASK, &during, nullptr);
    sigaction(sig, &ours, nullptr);
    // Continued. The SIGCONT handler takes the prompt up again once this one
    // returns; where SIGCONT is ignored, this one does.
    if (!caught[indexOf(SIGCONT)]) resumePrompt();
    errno = savedErrno;
}

void takePromptUpAgain(int) {
    const int savedErrno = errno;
    resumePrompt();
    errno = savedErrno;
}

void installHandlers() {
    struct sigaction action = {};
    action.sa_mask = handledSet();  // no handler interrupts another
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kHandledCount; ++i) {
        const int sig = kHandled[i];
        sigaction(sig, nullptr, &previousActions[i]);
        caught[i] = (previousActions[i].sa_flags & SA_SIGINFO) != 0 || previousActions[i].sa_handler != SIG_IGN;
        if (!caught[i]) continue;
        if (isOneOf(sig, kEndingSignals)) {
            action.sa_handler = restoreEchoAndReraise;
        } else if (isOneOf(sig, kStopSignals)) {
            action.sa_handler = stopWithEchoOn;
        } else {
            action.sa_handler = takePromptUpAgain;
        }
        sigaction(sig, &action, nullptr);
    }
    handlersInstalled = true;
}

void removeHandlers() {
    for (std::size_t i = 0; i < kHandledCount; ++i) {
        if (caught[i]) sigaction(kHandled[i], &previousActions[i], nullptr);
    }
    handlersInstalled = false;
}

}  // namespace

void setInputEcho(bool on) {
    if (!isatty(STDIN_FILENO)) return;
    const sigset_t handled = handledSet();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled, &before);
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    if (on) {
        atPrompt = 0;
        mode.c_lflag |= ECHO;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        if (handlersInstalled) removeHandlers();
        sigprocmask(SIG_SETMASK, &before, nullptr);
    } else {
        if (!handlersInstalled) installHandlers();
        atPrompt = 1;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        // Not blocked here: in a background job this stops on SIGTTOU until
        // the job is brought to the foreground. TCSAFLUSH: a line typed ahead
        // of the prompt is thrown away, not taken for the PIN.
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode);
    }
}

void setPromptToRedraw(std::string_view prompt, PromptStream stream) {
    promptLength = prompt.size() <= sizeof promptText ? prompt.size() : 0;
    prompt.copy(promptText, promptLength);
    promptFd = stream == PromptStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

std::uint32_t promptRedraws() { return static_cast<std::uint32_t>(redraws); }

std::optional<std::size_t> outputColumns() {
    winsize size{};
    if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return size.ws_col;
}

void ignoreBrokenPipe() {
    // NOLINTNEXTLINE(cert-err33-c): SIG_IGN for SIGPIPE cannot fail; the previous action is of no use
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
