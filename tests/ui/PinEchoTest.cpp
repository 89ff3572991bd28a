// The PIN prompt on a real terminal: a pseudo-terminal whose slave side is the
// helper's controlling terminal and standard input and output, typed into and
// read from through the master side as a user's terminal would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kPatience{20};

class TerminalSession {
public:
    // Starts the helper on a fresh pseudo-terminal, with echo on or off.
    TerminalSession(const char* argument, bool echo) {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
        termios mode{};
        tcgetattr(slave, &mode);
        mode.c_lflag = echo ? (mode.c_lflag | ECHO) : (mode.c_lflag & ~static_cast<tcflag_t>(ECHO));
        tcsetattr(slave, TCSANOW, &mode);

        child = fork();
        if (child == 0) {
            close(master);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            if (slave > STDERR_FILENO) close(slave);
            execl(PIN_SCREEN_HELPER, PIN_SCREEN_HELPER, argument, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~TerminalSession() {
        if (child > 0 && !reaped) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }

    bool started() const { return child > 0; }

    // Collects what the terminal shows until `text` has appeared.
    bool showsWithinPatience(const std::string& text) {
        const auto deadline = Clock::now() + kPatience;
        while (shown.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd readable{master, POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return false;
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    bool echoes() const {
        termios mode{};
        tcgetattr(slave, &mode);
        return (mode.c_lflag & ECHO) != 0;
    }

    // The prompt is written before echo goes off; typing only once it is off
    // keeps the test from racing the helper.
    bool echoOffWithinPatience() const {
        const auto deadline = Clock::now() + kPatience;
        while (echoes()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    void type(const std::string& keys) const {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // The helper's wait status, or -1 if it did not end in time.
    int endStatus() {
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reaped = true;
        return status;
    }

    pid_t child = -1;
    std::string shown;

private:
    int master = -1;
    int slave = -1;
    bool reaped = false;
};

class PinEcho : public ::testing::TestWithParam<bool> {};

TEST_P(PinEcho, TypedPinIsNeverShownAndEchoIsOnAfterThePrompt) {
    TerminalSession terminal("s3cret-Pin-4711", GetParam());
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    terminal.type("s3cret-Pin-4711 and-the-rest\n");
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

struct SignalCase {
    const char* name;
    int signal;
    const char* keys;  // typed to raise it; empty: sent with kill
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class PinPromptSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PinPromptSignal, EndsTheProgramWithEchoOn) {
    const SignalCase& c = GetParam();
    TerminalSession terminal("1234", true);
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
                                           SignalCase{"Hangup", SIGHUP, ""}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST(PinPromptFailure, FailingReadSwitchesEchoBackOn) {
    TerminalSession terminal("--failing-read", true);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("[done]\r\n")) << terminal.shown;
    EXPECT_EQ(terminal.shown, "Enter device pin: [read failed]\r\n[echo on]\r\n[done]\r\n");
    EXPECT_TRUE(terminal.echoes());
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
