#include "TerminalSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kPatience{20};

std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

bool withinPatience(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + kPatience;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TerminalSession::TerminalSession(const TerminalStart& start) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = start.columns;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    setEcho(start.echo);
    const std::vector<char*> argv = pointersTo(start.command);
    const std::vector<char*> envp = pointersTo(start.environment);

    child = fork();
    if (child == 0) {
        // Whatever the test runner ignores or blocks, the program starts with
        // the default actions, but for the one it is to ignore.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
            signal(sig, sig == start.ignoredSignal ? SIG_IGN : SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        if (slave > STDERR_FILENO) close(slave);
        if (start.environment.empty()) {
            execv(argv[0], argv.data());
        } else {
            execve(argv[0], argv.data(), envp.data());
        }
        _exit(127);
    }
}

TerminalSession::~TerminalSession() {
    if (child > 0 && !reaped) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
}

bool TerminalSession::showsWithinPatience(const std::string& text) {
    const auto deadline = Clock::now() + kPatience;
    std::size_t found;
    while ((found = shown.find(text, seen)) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{master, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return false;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    seen = found + text.size();
    return true;
}

tcflag_t TerminalSession::localModes() const {
    termios mode{};
    tcgetattr(slave, &mode);
    return mode.c_lflag;
}

bool TerminalSession::echoes() const { return (localModes() & ECHO) != 0; }

void TerminalSession::setEcho(bool on) const {
    termios mode{};
    tcgetattr(slave, &mode);
    mode.c_lflag = on ? (mode.c_lflag | ECHO) : (mode.c_lflag & ~static_cast<tcflag_t>(ECHO));
    tcsetattr(slave, TCSANOW, &mode);
}

bool TerminalSession::echoWithinPatience(bool on) const {
    return withinPatience([&] { return echoes() == on; });
}

bool blockedReadingStandardInput(pid_t pid) {
    static const std::string blockedInRead = std::to_string(SYS_read) + " 0x0 ";
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    std::getline(syscall, line);
    return line.rfind(blockedInRead, 0) == 0;
}

bool TerminalSession::readingWithinPatience() const {
    return withinPatience([&] { return blockedReadingStandardInput(child); });
}

void TerminalSession::type(const std::string& keys) const {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

pid_t TerminalSession::foregroundGroup() const { return tcgetpgrp(master); }

bool TerminalSession::stoppedWithinPatience() {
    return withinPatience([&] {
        int status = 0;
        return waitpid(child, &status, WNOHANG | WUNTRACED) == child && WIFSTOPPED(status);
    });
}

int TerminalSession::endStatus() {
    int status = 0;
    if (!withinPatience([&] { return waitpid(child, &status, WNOHANG) != 0; })) return -1;
    reaped = true;
    return status;
}
