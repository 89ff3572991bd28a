// The PIN prompt on a real terminal: the helper on a pseudo-terminal of its
// own, typed into and read from as a user's terminal would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <string>

#include "TerminalSession.h"

namespace {

TerminalStart helper(const char* argument, bool echo) { return TerminalStart({PIN_SCREEN_HELPER, argument}, echo); }

class PinEcho : public ::testing::TestWithParam<bool> {};

TEST_P(PinEcho, TypedPinIsNeverShownAndEchoIsOnAfterThePrompt) {
    TerminalSession terminal(helper("s3cret Pin 4711", GetParam()));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    // What is typed before the prompt reads is thrown away.
    ASSERT_TRUE(terminal.readingWithinPatience());
    terminal.type("  s3cret Pin 4711\t\n");
    ASSERT_TRUE(terminal.showsWithinPatience("[type a line]\r\n")) << terminal.shown;
    terminal.type("typed after the prompt\n");
    ASSERT_TRUE(terminal.showsWithinPatience("[done]\r\n")) << terminal.shown;

    EXPECT_EQ(terminal.shown,
              "Enter device pin: \r\n"
              "[pin matches]\r\n"
              "[echo on]\r\n"
              "[type a line]\r\n"
              "typed after the prompt\r\n"
              "[line read]\r\n"
              "[done]\r\n");
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(EchoBeforePrompt, PinEcho, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WasOn") : std::string("WasOff");
                         });

// Each signal whose default action ends the process, at the prompt of a
// program started with every signal at its default, as a shell starts it:
// the keys a user types, the requests to end, a time limit (`timeout -s ALRM`)
// and a reader of the output that has gone.
struct SignalCase {
    const char* name;
    int signal;
    const char* keys;  // typed to raise it; empty: sent with kill
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class PinPromptSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PinPromptSignal, EndsTheProgramWithEchoOn) {
    const SignalCase& c = GetParam();
    TerminalSession terminal(helper("1234", true));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    terminal.type("12");
    if (*c.keys != '\0') {
        terminal.type(c.keys);
    } else {
        ASSERT_EQ(kill(terminal.child, c.signal), 0);
    }

    const int status = terminal.endStatus();
    ASSERT_NE(status, -1) << "the helper did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_TRUE(terminal.echoes());
    EXPECT_EQ(terminal.shown.find("12"), std::string::npos) << terminal.shown;
}

INSTANTIATE_TEST_SUITE_P(Signals, PinPromptSignal,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, "\x03"}, SignalCase{"Term", SIGTERM, ""},
                                           SignalCase{"Hangup", SIGHUP, ""},
                                           SignalCase{"CtrlBackslash", SIGQUIT, "\x1c"},
                                           SignalCase{"Alarm", SIGALRM, ""}, SignalCase{"BrokenPipe", SIGPIPE, ""}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// The input's own exception is the one that leaves the prompt, not the
// stream's failure that the reader raises on the way out.
TEST(PinPromptFailure, FailingReadSwitchesEchoBackOn) {
    TerminalSession terminal(helper("--failing-read", true));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("[done]\r\n")) << terminal.shown;
    EXPECT_EQ(terminal.shown, "Enter device pin: [read failed: input device failed]\r\n[echo on]\r\n[done]\r\n");
    EXPECT_TRUE(terminal.echoes());
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
