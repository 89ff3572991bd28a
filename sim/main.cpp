// kelvoro-credman-sim <scenario.json>: the production program's code running
// against the simulated keys of a scenario. Its output is the program's; it
// writes the scenario's stats file, if one is named, when the program ends.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/Program.h"
#include "sim/Sim.h"

namespace {

constexpr const char* usage =
    "Usage: kelvoro-credman-sim SCENARIO.json\n"
    "\n"
    "Runs kelvoro-credman's dialogue on standard input and output against the\n"
    "simulated KelvoroMFA keys that SCENARIO.json plugs in (its format: sim/Scenario.h\n"
    "in the source tree). No real key is looked at. The program's standard error\n"
    "and exit status are its own; a scenario that cannot be read, or a stats file\n"
    "that cannot be written, ends it with status 2.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

int usageError(const char* problem) {
    std::fprintf(stderr, "kelvoro-credman-sim: %s\nTry 'kelvoro-credman-sim --help' for more information.\n", problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        if (std::fflush(stdout) == 0) return 0;
        std::perror("kelvoro-credman-sim: write error");
        return 1;
    }
    if (argc < 2) return usageError("missing scenario file");
    if (argc > 2) return usageError("too many arguments");
    try {
        sim::loadScenarioFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    const int result = runProgram();
    try {
        sim::writeStats();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return result;
}
