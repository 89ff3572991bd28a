#include "sim/Sim.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "sim/Glue.h"
#include "sim/Scenario.h"
#include "ui/OutsideText.h"

namespace sim {

namespace {
// Queued input reports per handle. hidraw keeps 64; a whole answer arrives
// here at once (keep-alive frames included), so the room is larger. Reports
// beyond it are dropped, as hidraw drops them.
constexpr std::size_t kQueueRoom = 1024;
constexpr std::uint64_t kClockStartNs = 1000ull * 1000000000ull;  // 1000 s

struct Registry {
    std::vector<std::shared_ptr<Key>> keys;
    bool deviceListFails = false;  // the scenario's own fault, whatever keys are plugged in
    std::optional<std::string> stats;
    std::uint64_t clockNs = kClockStartNs;
    std::uint64_t listings = 0;  // fido_dev_info_manifest calls served
};

Registry& registry() {
    static Registry instance;
    return instance;
}

Key& keyAt(std::size_t index) { return *registry().keys.at(index); }

void install(Scenario scenario, const std::string& folder) {
    Registry& r = registry();
    for (auto& key : r.keys) key->unplug();  // handles still open on old keys fail from now on
    r.keys.clear();
    r.deviceListFails = scenario.deviceListFails;
    r.clockNs = kClockStartNs;
    r.listings = 0;
    const auto beside = [&folder](const std::string& name) {
        return (name.empty() || name[0] == '/' || folder.empty()) ? name : folder + "/" + name;
    };
    for (auto& config : scenario.keys) {
        if (scenario.tokens) config.tokenLog = beside(*scenario.tokens);
        auto key = std::make_shared<Key>(std::move(config));
        key->setDelay([](std::uint32_t ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            advanceVirtualTime(ms);
        });
        key->setClock(virtualTimeMs, [](std::uint32_t ms) { advanceVirtualTime(ms); });
        // The program runs on the same terminal: Ctrl-C sends it SIGINT.
        key->setInterrupt([] { std::raise(SIGINT); });
        r.keys.push_back(std::move(key));
    }
    r.stats.reset();
    if (scenario.stats) {
        r.stats = beside(*scenario.stats);
    }
}

std::string hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}
}  // namespace

void loadScenarioFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("scenario: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    const auto slash = path.find_last_of('/');
    install(parseScenario(text.str()), slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash));
    // The text and the parsed tree are gone; hand their pages back, so the
    // program's own memory is what a measurement of it sees.
    malloc_trim(0);
}

void loadScenario(const std::string& json) { install(parseScenario(json), ""); }

std::size_t keyCount() { return registry().keys.size(); }

std::string keyPath(std::size_t key) {
    keyAt(key);
    return "sim:" + std::to_string(key);
}

void unplug(std::size_t key) { keyAt(key).unplug(); }
void plug(std::size_t key) { keyAt(key).plug(); }

KeyState keyState(std::size_t index) {
    const Key& key = keyAt(index);
    KeyState state;
    state.plugged = key.present();
    state.pinSet = key.pinSet();
    state.pinHash = key.pinHash();
    state.pinChangeForced = key.pinChangeForced();
    state.pinRetries = key.pinRetries();
    state.consecutiveWrongPins = key.consecutiveWrongPins();
    state.credentials = key.credentials();
    state.sensor = key.sensor();
    state.minPinLength = key.minPinLength();
    state.pinCodePoints = key.pinCodePoints();
    state.alwaysUv = key.alwaysUv();
    state.enterpriseAttestation = key.enterpriseAttestation();
    state.minPinLengthRpIds = key.minPinLengthRpIds();
    state.largeBlobArray = key.largeBlobArray();
    return state;
}

const Counters& counters(std::size_t key) { return keyAt(key).counters(); }

std::uint64_t virtualTimeMs() { return registry().clockNs / 1000000ull; }
void advanceVirtualTime(std::uint64_t ms) { registry().clockNs += ms * 1000000ull; }

namespace {

nlohmann::json scenarioName(const std::string& text) {
    if (isValidUtf8(text)) return text;
    return {{"hex", hexText(Bytes(text.begin(), text.end()))}};
}

}  // namespace

std::string savedScenario(const std::string& json) {
    nlohmann::json scenario = nlohmann::json::parse(json);
    nlohmann::json& keys = scenario["keys"];
    for (std::size_t i = 0; i < keys.size() && i < keyCount(); ++i) {
        nlohmann::json& key = keys[i];
        const KeyState state = keyState(i);
        key.erase("pin");
        key.erase("user");
        key["pinHash"] = state.pinHash ? nlohmann::json(hexText(*state.pinHash)) : nlohmann::json(nullptr);
        key["pinRetries"] = state.pinRetries;
        if (state.pinHash) key["pinLength"] = state.pinCodePoints;
        key["forcePinChange"] = state.pinChangeForced;
        key["minPinLength"] = state.minPinLength;
        nlohmann::json& config = key["config"];
        const auto offered = [](const std::optional<bool>& on) {
            return on ? nlohmann::json(*on) : nlohmann::json(nullptr);
        };
        config["alwaysUv"] = offered(state.alwaysUv);
        config["enterpriseAttestation"] = offered(state.enterpriseAttestation);
        config["minPinLengthRpIds"] = state.minPinLengthRpIds;
        key["plugged"] = state.plugged;
        nlohmann::json credentials = nlohmann::json::array();
        for (const StoredCredential& c : state.credentials) {
            nlohmann::json credential = {{"rpId", scenarioName(c.rpId)}, {"credentialId", hexText(c.credentialId)}};
            if (c.rpName) credential["rpName"] = scenarioName(*c.rpName);
            if (c.userId) credential["userId"] = hexText(*c.userId);
            if (c.userName) credential["userName"] = scenarioName(*c.userName);
            if (c.displayName) credential["displayName"] = scenarioName(*c.displayName);
            if (c.credProtect) credential["credProtect"] = *c.credProtect;
            if (c.largeBlobKey) credential["largeBlobKey"] = hexText(*c.largeBlobKey);
            credentials.push_back(std::move(credential));
        }
        key["credentials"] = std::move(credentials);
        key.erase("largeBlobEntries");
        key.erase("damagedLargeBlobArray");
        key["largeBlobArray"] = hexText(state.largeBlobArray);
        if (state.sensor) {
            nlohmann::json& sensor = key["sensor"];
            nlohmann::json templates = nlohmann::json::array();
            for (const StoredTemplate& t : state.sensor->templates) {
                nlohmann::json entry = {{"id", hexText(t.id)}};
                if (!t.name.empty()) entry["name"] = scenarioName(t.name);
                templates.push_back(std::move(entry));
            }
            sensor["templates"] = std::move(templates);
            nlohmann::json finger = nlohmann::json::array();
            for (const FingerSample& sample : state.sensor->finger) {
                // A status without a name is kept as its number, as the scenario gave it.
                const std::string name = fingerSampleName(sample);
                if (sample.kind == FingerSample::Kind::Status && name == std::to_string(sample.status))
                    finger.push_back(sample.status);
                else
                    finger.push_back(name);
            }
            sensor["finger"] = std::move(finger);
        }
    }
    return scenario.dump(2) + "\n";
}

std::optional<std::string> statsPath() { return registry().stats; }

void writeStats(const std::string& path) {
    using Json = nlohmann::ordered_json;
    Json keys = Json::array();
    for (std::size_t i = 0; i < keyCount(); ++i) {
        const Key& key = keyAt(i);
        const Counters& c = key.counters();
        const auto perOpener = [](const auto& map) {
            Json out = Json::object();
            const auto get = [&](Opener o) {
                const auto it = map.find(o);
                return it == map.end() ? 0 : it->second;
            };
            out["libfido2"] = get(Opener::Fido);
            out["hidapi"] = get(Opener::Hidapi);
            if (get(Opener::Other)) out["other"] = get(Opener::Other);
            return out;
        };
        Json entry;
        entry["path"] = keyPath(i);
        entry["vendorId"] = hex16(key.config().vendorId);
        entry["productId"] = hex16(key.config().productId);
        entry["serial"] = hexText(key.config().serial);
        entry["plugged"] = key.present();
        entry["reportsIn"] = c.reportsIn;
        entry["reportsOut"] = c.reportsOut;
        entry["ctaphid"] = Json(c.ctaphid);
        entry["ctaphidErrors"] = c.ctaphidErrors;
        entry["ctap2"] = Json(c.ctap2);
        entry["subcommands"] = Json(c.subcommands);
        entry["pinTokens"] = c.pinTokens;
        entry["largeBlobWrites"] = c.largeBlobWrites;
        entry["keyAgreements"] = c.keyAgreements;
        entry["opens"] = perOpener(c.opens);
        entry["openHandles"] = perOpener(c.openNow);
        entry["heldOpens"] = c.heldOpens;
        entry["pinRetries"] = key.pinRetries();
        entry["credentials"] = key.credentials().size();
        keys.push_back(std::move(entry));
    }
    Json root;
    root["keys"] = std::move(keys);
    root["virtualTimeMs"] = virtualTimeMs() - kClockStartNs / 1000000ull;

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << root.dump(2) << '\n';
    out.close();
    if (!out) throw std::runtime_error("cannot write the stats file " + path);
}

void writeStats() {
    if (const auto path = statsPath()) writeStats(*path);
}

namespace glue {

std::uint64_t virtualTimeNs() { return registry().clockNs; }

void beforeListing() {
    Registry& r = registry();
    const std::uint64_t listing = ++r.listings;
    for (auto& key : r.keys) {
        const UserPlan& plan = key->config().user;
        // Each step is taken in the listing after its count, once.
        if (plan.unplugAfterListings && listing == *plan.unplugAfterListings + 1) key->unplug();
        if (plan.plugAfterListings && listing == *plan.plugAfterListings + 1) key->plug(plan.poweredBeforeSeenMs);
    }
}

bool deviceListFails() {
    const Registry& r = registry();
    if (r.deviceListFails) return true;
    return std::any_of(r.keys.begin(), r.keys.end(),
                       [](const auto& key) { return key->present() && key->config().faults.deviceListFails; });
}

bool isSimPath(const char* path) { return path != nullptr && std::strncmp(path, "sim:", 4) == 0; }

std::shared_ptr<Key> find(const std::string& path) {
    if (!isSimPath(path.c_str())) return nullptr;
    const std::string number = path.substr(4);
    if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    const std::size_t index = std::stoul(number);
    const auto& keys = registry().keys;
    return index < keys.size() && keyPath(index) == path ? keys[index] : nullptr;
}

std::vector<Plugged> plugged() {
    std::vector<Plugged> out;
    const auto& keys = registry().keys;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i]->present()) out.push_back(Plugged{keyPath(i), keys[i]});
    return out;
}

std::unique_ptr<Port> Port::open(const std::string& path, Opener opener) {
    auto key = find(path);
    if (!key || !key->present() || key->config().faults.nodeDenied) return nullptr;
    if (opener == Opener::Fido && key->config().faults.heldByAnotherProgram) {
        // libfido2 tries the other program's lock for a while, then gives up.
        key->spendLockWait();
        return nullptr;
    }
    std::unique_ptr<Port> port(new Port());
    Port* raw = port.get();
    const int id = key->open(opener, [raw](const std::uint8_t* report) {
        if (raw->queue.size() >= kQueueRoom) return;
        raw->queue.emplace_back();
        std::memcpy(raw->queue.back().data(), report, 64);
    });
    if (id < 0) return nullptr;
    port->owner = std::move(key);
    port->devicePath = path;
    port->opener = opener;
    port->id = id;
    return port;
}

Port::~Port() {
    if (owner) owner->close(id);
}

int Port::write(const std::uint8_t* data, std::size_t length) {
    if (!owner || !owner->isOpen(id) || data == nullptr || length == 0) return -1;
    // data[0] is the report ID (0: none); the report itself follows, padded
    // with zeros to 64 bytes when shorter.
    std::uint8_t report[64] = {};
    std::memcpy(report, data + 1, std::min<std::size_t>(length - 1, sizeof report));
    owner->receive(report, opener);
    return static_cast<int>(length);
}

int Port::read(std::uint8_t* data, std::size_t length, int timeoutMs) {
    if (!owner || data == nullptr) return -1;
    // As hidraw does, the reports queued before the key was pulled out are
    // still read; then the read fails.
    if (queue.empty()) {
        if (!owner->isOpen(id)) return -1;
        if (timeoutMs > 0) advanceVirtualTime(static_cast<std::uint64_t>(timeoutMs));
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(length, 64);
    std::memcpy(data, queue.front().data(), n);
    queue.pop_front();
    return static_cast<int>(n);
}

}  // namespace glue

}  // namespace sim
