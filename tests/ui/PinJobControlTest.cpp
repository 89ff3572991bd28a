// Job control at the PIN prompt, on a pseudo-terminal under an interactive
// shell as a user meets it: the job is stopped at the prompt (Ctrl-Z, or a
// read or write from the background) and brought back with fg. While it is
// stopped the terminal echoes for the shell; once it is continued, echo is off
// again and the prompt is drawn again, and the PIN is typed anew: what was
// read of it before the stop is dropped.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "TerminalSession.h"

namespace {

const std::string kShellPrompt = "[shell] ";
// Before the stop the PIN is begun; Ctrl-D hands that part to the program
// without ending its line.
const std::string kPinStart = "s3cret";
const std::string kPinEnd = "4711";
const std::string kPin = kPinStart + kPinEnd;

// An interactive shell with job control. Neither the command lines typed into
// it nor the job lines it prints hold the PIN: it comes from the environment.
TerminalStart underShell(std::vector<std::string> shell, std::vector<std::string> variables) {
    TerminalStart start(std::move(shell));
    start.environment = {"PATH=/usr/bin:/bin", "HOME=/", "TERM=dumb", "PS1=" + kShellPrompt};
    start.environment.insert(start.environment.end(), variables.begin(), variables.end());
    return start;
}

const std::vector<std::string> kDash = {"/bin/dash", "-i"};
// bash without line editing: readline's own terminal settings, echo off,
// would hide what the job leaves behind while bash waits for a command.
const std::vector<std::string> kBash = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"};

// What a process has read so far with read(2) and its kind (/proc/PID/io).
unsigned long long bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string field;
    unsigned long long count = 0;
    while (io >> field >> count) {
        if (field == "rchar:") return count;
    }
    return 0;
}

// Types the first part of the PIN and waits until the program waiting at the
// prompt has read it and is back in a read of the terminal, every character
// of it taken in: a stop typed before the read would flush the part from the
// terminal, and one between the read and the last character taken in (a
// window a busy machine holds open) would leave characters read before the
// stop to be taken in after the prompt is drawn again.
void typePinStart(const TerminalSession& terminal, pid_t program) {
    const unsigned long long before = bytesRead(program);
    terminal.type(kPinStart + "\x04");
    ASSERT_TRUE(withinPatience(
        [&] { return bytesRead(program) >= before + kPinStart.size() && blockedReadingStandardInput(program); }));
}

void expectPinNeverShown(const TerminalSession& terminal) {
    EXPECT_EQ(terminal.shown.find(kPinStart), std::string::npos) << terminal.shown;
    EXPECT_EQ(terminal.shown.find(kPinEnd), std::string::npos) << terminal.shown;
}

// Brings the stopped prompt back with fg: echo goes off again, the prompt is
// drawn again, the whole PIN typed then is read unseen, and the program ends
// as usual. Had the part read before the stop been kept, the PIN would differ.
void finishInForeground(TerminalSession& terminal) {
    terminal.type("fg\n");
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << "no prompt after fg\n" << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience()) << "echo stays on after fg\n" << terminal.shown;
    terminal.type(kPin + "\n");
    ASSERT_TRUE(terminal.showsWithinPatience("[pin matches]\r\n[echo on]\r\n[type a line]\r\n")) << terminal.shown;
    terminal.type("typed after the prompt\n");
    ASSERT_TRUE(terminal.showsWithinPatience("[done]\r\n")) << terminal.shown;
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;
    expectPinNeverShown(terminal);
}

struct StopCase {
    const char* name;
    std::vector<std::string> shell;
    int signal;        // sent to the job's process group...
    const char* keys;  // ...or typed, when not empty
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class PinPromptJobStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(PinPromptJobStop, EchoesWhileStoppedAndPromptsAgainUnseenAfterFg) {
    const StopCase& c = GetParam();
    TerminalSession terminal(underShell(c.shell, {"HELPER=" PIN_SCREEN_HELPER, "PIN=" + kPin}));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;
    terminal.type("\"$HELPER\" \"$PIN\"\n");
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    const pid_t job = terminal.foregroundGroup();  // the helper leads its job
    ASSERT_GT(job, 0);
    ASSERT_NE(job, terminal.child) << "the shell is in the foreground";
    typePinStart(terminal, job);

    if (*c.keys != '\0') {
        terminal.type(c.keys);
    } else {
        ASSERT_EQ(kill(-job, c.signal), 0);
    }
    ASSERT_TRUE(terminal.showsWithinPatience("Stopped")) << terminal.shown;
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;
    EXPECT_TRUE(terminal.echoes()) << "echo is off while the job is stopped";
    // A setting the user changes meanwhile stays: only echo is switched.
    ASSERT_NE(terminal.localModes() & ECHOCTL, 0U);
    terminal.type("stty -echoctl\n");
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;

    finishInForeground(terminal);
    if (HasFatalFailure()) return;
    EXPECT_EQ(terminal.localModes() & ECHOCTL, 0U) << "stty -echoctl was undone";

    terminal.type("exit\n");
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(Stops, PinPromptJobStop,
                         ::testing::Values(StopCase{"DashCtrlZ", kDash, SIGTSTP, "\x1a"},
                                           StopCase{"DashBackgroundRead", kDash, SIGTTIN, ""},
                                           StopCase{"DashBackgroundWrite", kDash, SIGTTOU, ""},
                                           StopCase{"BashCtrlZ", kBash, SIGTSTP, "\x1a"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// SIGSTOP cannot be caught: echo stays off while stopped, and a shell that
// puts back its own settings switches it on. SIGCONT switches it off again,
// throws away what was typed meanwhile and draws the prompt again.
TEST(PinPromptJobStop, StopSignalThenContinueSwitchesEchoOffAndPromptsAgain) {
    TerminalSession terminal(TerminalStart({PIN_SCREEN_HELPER, kPin}));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    typePinStart(terminal, terminal.child);

    ASSERT_EQ(kill(terminal.child, SIGSTOP), 0);
    ASSERT_TRUE(terminal.stoppedWithinPatience());
    terminal.setEcho(true);
    terminal.type("typed while stopped");
    // Echoed: the terminal holds it as input before the program continues.
    ASSERT_TRUE(terminal.showsWithinPatience("typed while stopped")) << terminal.shown;
    ASSERT_EQ(kill(terminal.child, SIGCONT), 0);
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience()) << "echo stays on after SIGCONT";
    terminal.type(kPin + "\n");
    ASSERT_TRUE(terminal.showsWithinPatience("[pin matches]\r\n[echo on]\r\n")) << terminal.shown;
    expectPinNeverShown(terminal);
}

// Whether a process is stopped by a signal (/proc/PID/stat).
bool isStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');  // the command's name may hold blanks and parentheses
    return end != std::string::npos && line.compare(end + 1, 3, " T ") == 0;
}

struct BackgroundCase {
    const char* name;
    bool echo;  // as the group in the foreground leaves the terminal
};

void PrintTo(const BackgroundCase& c, std::ostream* out) { *out << c.name; }

class PinPromptInBackground : public ::testing::TestWithParam<BackgroundCase> {};

// The prompt's job is stopped, the shell takes the terminal back, and what
// runs in the foreground sets echo as it needs it. A SIGCONT that reaches the
// job without fg (kill -CONT, or a bg) continues it in the background: the
// terminal is not the job's then, so neither the continuation nor the stop at
// its next read from the terminal may touch the echo of the foreground.
TEST_P(PinPromptInBackground, ContinuedWithoutTheTerminalLeavesItsEchoAlone) {
    const BackgroundCase& c = GetParam();
    TerminalSession terminal(underShell(kDash, {"HELPER=" PIN_SCREEN_HELPER, "PIN=" + kPin}));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;
    terminal.type("\"$HELPER\" \"$PIN\"\n");
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    const pid_t job = terminal.foregroundGroup();
    ASSERT_GT(job, 0);
    ASSERT_NE(job, terminal.child) << "the shell is in the foreground";

    ASSERT_EQ(kill(-job, SIGSTOP), 0);
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;
    ASSERT_EQ(terminal.foregroundGroup(), terminal.child);
    terminal.setEcho(c.echo);

    ASSERT_EQ(kill(job, SIGCONT), 0);
    ASSERT_TRUE(withinPatience([&] { return isStopped(job); })) << "not stopped again by its read in the background";
    EXPECT_EQ(terminal.echoes(), c.echo) << "the job in the background changed the echo";
    EXPECT_EQ(terminal.foregroundGroup(), terminal.child);

    // Brought to the foreground, the prompt has the terminal again: echo off.
    terminal.setEcho(true);
    finishInForeground(terminal);
    if (HasFatalFailure()) return;
    terminal.type("exit\n");
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(ForegroundEcho, PinPromptInBackground,
                         ::testing::Values(BackgroundCase{"LeftOff", false}, BackgroundCase{"LeftOn", true}),
                         [](const ::testing::TestParamInfo<BackgroundCase>& info) {
                             return std::string(info.param.name);
                         });

// The signal masks of /proc/PID/status ("SigIgn:", "SigCgt:"), bit N-1 for
// signal N.
unsigned long long signalMask(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return 0;
}

struct IgnoredCase {
    const char* name;
    int signal;
};

void PrintTo(const IgnoredCase& c, std::ostream* out) { *out << c.name; }

class PinPromptIgnoredSignal : public ::testing::TestWithParam<IgnoredCase> {};

// As under nohup, or for a background job of a shell without job control
// (SIGINT, SIGQUIT), a parent that ignores SIGPIPE and passes that on, or a
// stop ignored by the parent.
TEST_P(PinPromptIgnoredSignal, StaysIgnoredAndThePinIsReadUnseen) {
    const IgnoredCase& c = GetParam();
    TerminalSession terminal(TerminalStart({PIN_SCREEN_HELPER, kPin}, true, c.signal));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    const unsigned long long bit = 1ULL << (c.signal - 1);
    EXPECT_NE(signalMask(terminal.child, "SigIgn") & bit, 0U) << "no longer ignored at the prompt";
    EXPECT_EQ(signalMask(terminal.child, "SigCgt") & bit, 0U) << "caught at the prompt";

    ASSERT_EQ(kill(terminal.child, c.signal), 0);
    terminal.type(kPin + "\n");
    ASSERT_TRUE(terminal.showsWithinPatience("[pin matches]\r\n[echo on]\r\n[type a line]\r\n")) << terminal.shown;
    terminal.type("typed after the prompt\n");
    ASSERT_TRUE(terminal.showsWithinPatience("[done]\r\n")) << terminal.shown;
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expectPinNeverShown(terminal);
}

INSTANTIATE_TEST_SUITE_P(Signals, PinPromptIgnoredSignal,
                         ::testing::Values(IgnoredCase{"Hangup", SIGHUP}, IgnoredCase{"Interrupt", SIGINT},
                                           IgnoredCase{"Quit", SIGQUIT}, IgnoredCase{"BrokenPipe", SIGPIPE},
                                           IgnoredCase{"TerminalStop", SIGTSTP},
                                           IgnoredCase{"BackgroundWrite", SIGTTOU}),
                         [](const ::testing::TestParamInfo<IgnoredCase>& info) {
                             return std::string(info.param.name);
                         });

// The whole program on simulated keys: Ctrl-Z at its PIN prompt, fg, the
// prompt again, the PIN, and the credential list follows.
TEST(ProgramUnderShell, CtrlZAtThePinPromptThenFgGoesOnToTheCredentials) {
    TerminalSession terminal(underShell(kDash, {"PROGRAM=" CREDMAN_SIM, "SCENARIO=" SIM_SCENARIO}));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;
    terminal.type("\"$PROGRAM\" \"$SCENARIO\"\n");
    ASSERT_TRUE(terminal.showsWithinPatience("Enter: [E] to exit\r\n\r\n\r\nEnter: ")) << terminal.shown;
    terminal.type("2\n");
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());

    terminal.type("\x1a");
    ASSERT_TRUE(terminal.showsWithinPatience("Stopped")) << terminal.shown;
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;
    EXPECT_TRUE(terminal.echoes()) << "echo is off while the program is stopped";
    terminal.type("fg\n");
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << "no prompt after fg\n" << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience()) << "echo stays on after fg\n" << terminal.shown;
    terminal.type("4321\n");
    ASSERT_TRUE(
        terminal.showsWithinPatience("Enter a number from the list of credentials to delete:\r\n\r\n"
                                     "[1] RP ID: login.example.org; Username: carol;"))
        << terminal.shown;
    ASSERT_TRUE(terminal.showsWithinPatience("Enter: [E] to exit\r\n\r\n\r\nEnter: ")) << terminal.shown;
    terminal.type("e\n");
    ASSERT_TRUE(terminal.showsWithinPatience(kShellPrompt)) << terminal.shown;
    EXPECT_EQ(terminal.shown.find("4321"), std::string::npos) << terminal.shown;

    terminal.type("exit\n");
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
