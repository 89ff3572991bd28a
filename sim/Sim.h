#pragma once
// Test API of the simulated KelvoroMFA keys.
//
// A scenario (format: sim/Scenario.h) plugs its keys in; the program then
// reaches them through the real libfido2 and through the hidapi functions,
// both joined at link time (kelvoro_link_sim in sim/CMakeLists.txt). Key i
// has the device path "sim:i" for both. Time is virtual: platform::tickCountMs
// and platform::monotonicNs read a clock that moves only when a read finds
// no report (by the read's time-out), when a key delays an answer
// (replyDelayMs, which also sleeps for real) or when a test moves it.
// Everything here runs on one thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/Key.h"

namespace sim {

// Plug in the keys of a scenario, replacing those of any earlier one: key
// state, counters and the virtual clock start afresh, and handles still open
// on the old keys fail from now on. Throws std::runtime_error when the
// scenario cannot be read or is malformed.
void loadScenarioFile(const std::string& path);
void loadScenario(const std::string& json);

// Keys of the scenario, plugged or not, in scenario order. An index out of
// range throws std::out_of_range in every function below.
std::size_t keyCount();
std::string keyPath(std::size_t key);  // "sim:<key>"

// Unplugging ends the key's open handles (their reads and writes fail; each
// counts as open until it is closed), and it is no longer listed or opened. Plugging it in again is a power cycle:
// the count of wrong PINs in a row, the PIN token and the CTAPHID channels
// are reset; credentials and the PIN retry counter stay.
void unplug(std::size_t key);
void plug(std::size_t key);

struct KeyState {
    bool plugged = false;  // false also once unplugAfterOpens or unplugAfterReports has struck
    bool pinSet = false;
    std::optional<Bytes> pinHash;  // as the key holds it; none: no PIN
    bool pinChangeForced = false;  // forcePinChange, until the PIN is changed
    std::uint32_t pinRetries = 0;
    std::uint32_t consecutiveWrongPins = 0;
    std::vector<StoredCredential> credentials;  // held now, in order
    std::optional<Sensor> sensor;               // its templates now, the finger's samples not yet played
    // The settings authenticatorConfig changes, as held now.
    std::uint32_t minPinLength = 0;
    std::uint32_t pinCodePoints = 0;
    std::optional<bool> alwaysUv;
    std::optional<bool> enterpriseAttestation;
    std::vector<std::string> minPinLengthRpIds;
    Bytes largeBlobArray;  // serialized, checksum included
};
KeyState keyState(std::size_t key);

// Live counters of a key (see sim/Key.h), valid until the next scenario.
// Opens and open handles are kept per Opener: Opener::Fido for libfido2,
// Opener::Hidapi for the hidapi functions.
const Counters& counters(std::size_t key);

std::uint64_t virtualTimeMs();
void advanceVirtualTime(std::uint64_t ms);

// The scenario's text (`json`, the scenario loaded) with each key's state as
// it is now: its PIN (as "pinHash" and "pinLength"), retries, demanded PIN
// change, settings (minimum PIN length, "config"), presence, credentials and
// large-blob array and fingerprints. The user's plan, played out, is left out.
// Loaded, it plugs in the keys as they were left, so that a test can go on in a second run.
std::string savedScenario(const std::string& json);

// The scenario's "stats" file: relative names are taken from the scenario
// file's folder (the working folder for loadScenario). None when not named.
std::optional<std::string> statsPath();
// Write the counters of every key as JSON; throws std::runtime_error when the
// file cannot be written. writeStats() writes to statsPath(), if any.
void writeStats(const std::string& path);
void writeStats();

}  // namespace sim
