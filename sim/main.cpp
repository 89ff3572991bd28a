// kelvoro-credman-sim <scenario.json>: the production program's code running
// against the simulated keys of a scenario. Its output is the program's; it
// writes the scenario's stats file, if one is named, when the program ends.
#include <cstdio>
#include <exception>

#include "app/Program.h"
#include "sim/Sim.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCENARIO.json\n", argc > 0 ? argv[0] : "kelvoro-credman-sim");
        return 2;
    }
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
