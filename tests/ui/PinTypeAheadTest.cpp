// What was typed ahead of a PIN prompt, on a real terminal: the whole program
// on simulated keys. The line typed with the answer before the prompt is
// thrown away when echo goes off, so the program waits at the prompt for a
// PIN typed there, with echo off.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <string>

#include "TerminalSession.h"

namespace {

// The second key of the scenario, its PIN and one of its credentials.
const std::string kPin = "4321";
const std::string kTypedAhead = "9999";
const std::string kCredentialId = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";

void expectEndsWell(TerminalSession& terminal) {
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << terminal.shown;
    EXPECT_EQ(terminal.shown.find(kPin), std::string::npos) << terminal.shown;
}

// The key's number and a wrong PIN typed at once at the key list: the wrong
// PIN was typed with echo on, and the prompt that follows does not take it.
TEST(PinTypedAhead, DialogueWaitsAtThePromptForAPinTypedThere) {
    TerminalSession terminal(TerminalStart({CREDMAN_SIM, SIM_SCENARIO}));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("Enter: [E] to exit\r\n\r\n\r\nEnter: ")) << terminal.shown;
    terminal.type("2\n" + kTypedAhead + "\n");
    ASSERT_TRUE(terminal.showsWithinPatience("Enter device pin: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    terminal.type(kPin + "\n");
    // Straight from the prompt to the credentials: no wrong-PIN screen between.
    ASSERT_TRUE(terminal.showsWithinPatience("Enter: [E] to exit\r\n\r\n\r\nEnter: ")) << terminal.shown;
    const std::string afterPrompt = terminal.shown.substr(terminal.shown.find("Enter device pin: "));
    EXPECT_EQ(afterPrompt.rfind("Enter device pin: \r\nEnter a number from the list of credentials to delete:\r\n\r\n"
                                "[1] RP ID: login.example.org; Username: carol;",
                                0),
              0U)
        << terminal.shown;
    EXPECT_TRUE(terminal.echoes());
    terminal.type("e\n");
    expectEndsWell(terminal);
}

// A command's second prompt: the line typed with the PIN at the first is
// thrown away, and the confirmation is asked at its own prompt; continued
// after a stop there, the command draws that prompt again on standard error.
TEST(PinTypedAhead, CommandWaitsAtItsNextPromptAndDrawsItAgainAfterAStop) {
    TerminalSession terminal(
        TerminalStart({CREDMAN_SIM, SIM_SCENARIO, "--delete-credential=" + kCredentialId, "--key=12345678"}));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.showsWithinPatience("Enter PIN of KelvoroMFA key 12345678: ")) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    terminal.type(kPin + "\n" + kPin + "\n");
    const std::string confirm = "Enter device PIN to confirm credential deletion: ";
    ASSERT_TRUE(terminal.showsWithinPatience(confirm)) << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());

    ASSERT_EQ(kill(terminal.child, SIGSTOP), 0);
    ASSERT_TRUE(terminal.stoppedWithinPatience());
    ASSERT_EQ(kill(terminal.child, SIGCONT), 0);
    ASSERT_TRUE(terminal.showsWithinPatience(confirm)) << "the prompt is not drawn again\n" << terminal.shown;
    ASSERT_TRUE(terminal.echoOffWithinPatience());
    terminal.type(kPin + "\n");
    ASSERT_TRUE(terminal.showsWithinPatience("\r\nThe selected credential was deleted successfully.\r\n"))
        << terminal.shown;
    EXPECT_EQ(terminal.shown.substr(terminal.shown.find(confirm)),
              confirm + confirm + "\r\nThe selected credential was deleted successfully.\r\n");
    expectEndsWell(terminal);
}

}  // namespace
