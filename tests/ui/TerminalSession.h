#pragma once
// A program on a pseudo-terminal of its own: the slave side is its controlling
// terminal and its standard input, output and error; the test types into and
// reads from the master side as a user's terminal would, and looks at the
// terminal's settings through the slave side.
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Waits until `condition` holds, for at most a patience that only a fault
// exhausts.
bool withinPatience(const std::function<bool()>& condition);

// Whether the process waits in a read of its standard input
// (/proc/PID/syscall): it has taken in all it read before.
bool blockedReadingStandardInput(pid_t pid);

struct TerminalStart {
    TerminalStart(std::vector<std::string> command_, bool echo_ = true, int ignoredSignal_ = 0)
        : command(std::move(command_)), echo(echo_), ignoredSignal(ignoredSignal_) {}

    std::vector<std::string> command;
    bool echo;                             // the terminal's echo when the program starts
    int ignoredSignal;                     // ignored by the program from its start, as under nohup
    std::vector<std::string> environment;  // empty: the test's own
    unsigned short columns = 80;           // the terminal's width
};

class TerminalSession {
public:
    explicit TerminalSession(const TerminalStart& start);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool started() const { return child > 0; }

    // Collects what the terminal shows until `text` has appeared after the
    // text found by the previous call.
    bool showsWithinPatience(const std::string& text);

    tcflag_t localModes() const;  // c_lflag
    bool echoes() const;
    // Sets the terminal's echo from outside, as a shell does with its own settings.
    void setEcho(bool on) const;
    // The prompt is written before echo goes off; typing only once it is off
    // keeps a test from racing the program.
    bool echoWithinPatience(bool on) const;
    bool echoOffWithinPatience() const { return echoWithinPatience(false); }
    // Waits until the program itself waits in a read of its standard input:
    // where echo was off already, the sign that the prompt has switched it
    // off (and thrown away what was typed before) is that it reads.
    bool readingWithinPatience() const;

    void type(const std::string& keys) const;

    // The process group in the terminal's foreground.
    pid_t foregroundGroup() const;

    // Waits until the program itself is stopped.
    bool stoppedWithinPatience();

    // The program's wait status, or -1 if it did not end in time.
    int endStatus();

    pid_t child = -1;
    std::string shown;

private:
    int master = -1;
    int slave = -1;
    std::size_t seen = 0;
    bool reaped = false;
};
