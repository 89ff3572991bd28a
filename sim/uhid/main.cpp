// kelvoro-sim-uhid SCENARIO.json
//
// Plugs the keys of a scenario into this machine's kernel as uhid devices, so that every client
// (libfido2, hidapi, the program) reaches them through hidraw as it would reach real keys. Once the
// kernel has made a hidraw node for every key, prints the nodes, one line per key in scenario order,
// then the line "ready". Runs until SIGTERM or SIGINT, then unplugs the keys and exits with 0.
// Needs /dev/uhid (the uhid module) and a HID driver for the devices (hid-generic).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/Scenario.h"
#include "sim/uhid/HidrawNode.h"
#include "sim/uhid/UhidKey.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Blocks the stop signals except while waiting in ppoll, so that none is lost between the check of
// the flag and the wait.
sigset_t installStopHandlers() {
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    sigdelset(&previous, SIGTERM);
    sigdelset(&previous, SIGINT);
    return previous;
}

int serve(const std::string& scenarioPath) {
    constexpr auto kNodeWait = std::chrono::seconds(60);
    const sigset_t waitMask = installStopHandlers();
    const sim::Scenario scenario = sim::parseScenario(readFile(scenarioPath));
    if (scenario.stats) std::cerr << "kelvoro-sim-uhid: the scenario's \"stats\" file is not written here\n";

    std::vector<std::unique_ptr<sim::uhid::UhidKey>> keys;
    for (std::size_t i = 0; i < scenario.keys.size(); ++i) {
        const std::string phys = "kelvoro-sim-uhid/" + std::to_string(::getpid()) + "/" + std::to_string(i);
        keys.push_back(std::make_unique<sim::uhid::UhidKey>(scenario.keys[i], phys));
    }

    const auto started = std::chrono::steady_clock::now();
    bool announced = false;
    while (!stopRequested) {
        if (!announced) {
            std::vector<std::string> nodes;
            for (const auto& key : keys) {
                if (auto node = sim::uhid::findHidrawNode(key->phys())) nodes.push_back(*node);
            }
            if (nodes.size() == keys.size()) {
                for (const auto& node : nodes) std::cout << node << '\n';
                std::cout << "ready" << std::endl;
                announced = true;
            } else if (std::chrono::steady_clock::now() - started > kNodeWait) {
                throw std::runtime_error("the kernel made no hidraw node for a key (is hid-generic loaded?)");
            }
        }

        std::vector<pollfd> fds;
        for (const auto& key : keys) fds.push_back(pollfd{key->fd(), POLLIN, 0});
        const timespec tick{0, 10 * 1000 * 1000};
        const int ready = ::ppoll(fds.data(), fds.size(), announced ? nullptr : &tick, &waitMask);
        if (ready <= 0) continue;  // a signal, or time to look for the nodes again
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (fds[i].revents != 0) keys[i]->serviceEvents();
        }
    }
    return 0;  // the keys unplug themselves as they are destroyed
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kelvoro-sim-uhid SCENARIO.json\n";
        return 2;
    }
    try {
        return serve(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "kelvoro-sim-uhid: " << error.what() << '\n';
        return 1;
    }
}
