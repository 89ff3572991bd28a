#include "sim/Scenario.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "sim/LargeBlob.h"
#include "sim/PinProtocol.h"
#include "ui/HexDigits.h"

namespace sim {

namespace {
using Json = nlohmann::json;

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("scenario: " + where + ": " + what);
}

void onlyFields(const Json& object, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!object.is_object()) fail(where, "expected an object");
    for (const auto& item : object.items()) {
        bool known = false;
        for (const char* name : allowed) known = known || item.key() == name;
        if (!known) fail(where, "unknown field \"" + item.key() + "\"");
    }
}

Bytes hex(const Json& value, const std::string& where) {
    if (!value.is_string()) fail(where, "expected a hex string");
    const std::string text = value.get<std::string>();
    if (text.size() % 2 != 0) fail(where, "odd number of hex digits");
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            fail(where, "not a hex string");
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::uint64_t number(const Json& value, const std::string& where, std::uint64_t max) {
    std::uint64_t result = 0;
    if (value.is_number_unsigned()) {
        result = value.get<std::uint64_t>();
    } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        result = static_cast<std::uint64_t>(value.get<std::int64_t>());
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        std::size_t used = 0;
        try {
            result = std::stoull(text, &used, 0);  // "0x1209" or "4617"
        } catch (const std::exception&) {
            fail(where, "not a number");
        }
        if (used != text.size() || text.empty() || text[0] == '-') fail(where, "not a number");
    } else {
        fail(where, "expected a non-negative number");
    }
    if (result > max) fail(where, "out of range");
    return result;
}

std::string text(const Json& value, const std::string& where) {
    if (!value.is_string()) fail(where, "expected a string");
    return value.get<std::string>();
}

// A name as the key holds it: a JSON string, whose text is UTF-8, or
// {"hex": "..."} for bytes that no JSON string can carry (invalid UTF-8).
std::string name(const Json& value, const std::string& where) {
    if (!value.is_object()) return text(value, where);
    onlyFields(value, where, {"hex"});
    if (!value.contains("hex")) fail(where, "hex missing");
    const Bytes bytes = hex(value["hex"], where + ".hex");
    return std::string(bytes.begin(), bytes.end());
}

bool flag(const Json& value, const std::string& where) {
    if (!value.is_boolean()) fail(where, "expected true or false");
    return value.get<bool>();
}

StoredCredential credential(const Json& c, const std::string& where) {
    onlyFields(c, where,
               {"rpId", "rpName", "userId", "userName", "displayName", "credentialId", "credProtect", "largeBlobKey"});
    StoredCredential out;
    if (!c.contains("rpId")) fail(where, "rpId missing");
    if (!c.contains("credentialId")) fail(where, "credentialId missing");
    out.rpId = name(c["rpId"], where + ".rpId");
    out.credentialId = hex(c["credentialId"], where + ".credentialId");
    if (out.credentialId.empty()) fail(where + ".credentialId", "empty");
    if (c.contains("rpName") && !c["rpName"].is_null()) out.rpName = name(c["rpName"], where + ".rpName");
    if (c.contains("credProtect") && !c["credProtect"].is_null()) {
        const auto level = number(c["credProtect"], where + ".credProtect", 3);
        if (level < 1) fail(where + ".credProtect", "must be 1, 2 or 3");
        out.credProtect = static_cast<std::uint8_t>(level);
    }
    if (c.contains("userId") && !c["userId"].is_null()) out.userId = hex(c["userId"], where + ".userId");
    if (c.contains("userName") && !c["userName"].is_null()) out.userName = name(c["userName"], where + ".userName");
    if (c.contains("displayName") && !c["displayName"].is_null())
        out.displayName = name(c["displayName"], where + ".displayName");
    if (c.contains("largeBlobKey") && !c["largeBlobKey"].is_null()) {
        out.largeBlobKey = hex(c["largeBlobKey"], where + ".largeBlobKey");
        if (out.largeBlobKey->size() != 32) fail(where + ".largeBlobKey", "expected 32 bytes");
    }
    return out;
}

constexpr const char* kSampleNames[] = {"good",          "too-high",         "too-low",         "too-left",
                                        "too-right",     "too-fast",         "too-slow",        "poor-quality",
                                        "too-skewed",    "too-short",        "merge-failure",   "exists",
                                        "database-full", "no-user-activity", "no-up-transition"};

FingerSample fingerSample(const Json& value, const std::string& where) {
    FingerSample out;
    // A status CTAP 2.1 has no name for, as a later sensor may send.
    if (value.is_number()) {
        out.status = static_cast<std::uint8_t>(number(value, where, 255));
        return out;
    }
    const std::string word = text(value, where);
    if (word == "timeout") {
        out.kind = FingerSample::Kind::Timeout;
        return out;
    }
    if (word == "unplug") {
        out.kind = FingerSample::Kind::Unplug;
        return out;
    }
    if (word == "ctrl-c") {
        out.kind = FingerSample::Kind::Interrupt;
        return out;
    }
    for (std::size_t i = 0; i < std::size(kSampleNames); ++i) {
        if (word != kSampleNames[i]) continue;
        out.status = static_cast<std::uint8_t>(i);
        return out;
    }
    fail(where, "unknown sample \"" + word + "\"");
}

Sensor sensor(const Json& s, const std::string& where) {
    onlyFields(s, where,
               {"commands", "kind", "maxSamples", "maxNameBytes", "maxTemplates", "timeoutsAllowed", "templates",
                "finger", "sampleMs"});
    Sensor out;
    if (s.contains("commands")) {
        const std::string commands = text(s["commands"], where + ".commands");
        if (commands == "bioEnroll") {
            out.preview = false;
        } else if (commands == "preview") {
            out.bioEnroll = false;
        } else if (commands != "both") {
            fail(where + ".commands", "expected \"both\", \"bioEnroll\" or \"preview\"");
        }
    }
    if (s.contains("kind")) {
        const std::string kind = text(s["kind"], where + ".kind");
        if (kind == "swipe") {
            out.fingerprintKind = 2;
        } else if (kind != "touch") {
            fail(where + ".kind", "expected \"touch\" or \"swipe\"");
        }
    }
    if (s.contains("maxSamples"))
        out.maxSamples = static_cast<std::uint8_t>(number(s["maxSamples"], where + ".maxSamples", 255));
    if (s.contains("maxNameBytes"))
        out.maxNameBytes = static_cast<std::uint32_t>(number(s["maxNameBytes"], where + ".maxNameBytes", 1000));
    if (s.contains("maxTemplates")) out.maxTemplates = number(s["maxTemplates"], where + ".maxTemplates", 1000);
    if (s.contains("timeoutsAllowed"))
        out.timeoutsAllowed =
            static_cast<std::uint32_t>(number(s["timeoutsAllowed"], where + ".timeoutsAllowed", 1000));
    if (s.contains("sampleMs"))
        out.sampleMs = static_cast<std::uint32_t>(number(s["sampleMs"], where + ".sampleMs", 600000));
    if (s.contains("templates")) {
        const Json& list = s["templates"];
        if (!list.is_array()) fail(where + ".templates", "expected an array");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = where + ".templates[" + std::to_string(i) + "]";
            onlyFields(list[i], at, {"id", "name"});
            if (!list[i].contains("id")) fail(at, "id missing");
            StoredTemplate t{hex(list[i]["id"], at + ".id"), ""};
            if (t.id.empty()) fail(at + ".id", "empty");
            if (list[i].contains("name")) t.name = name(list[i]["name"], at + ".name");
            out.templates.push_back(std::move(t));
        }
    }
    if (s.contains("finger")) {
        const Json& list = s["finger"];
        if (!list.is_array()) fail(where + ".finger", "expected an array");
        for (std::size_t i = 0; i < list.size(); ++i)
            out.finger.push_back(fingerSample(list[i], where + ".finger[" + std::to_string(i) + "]"));
    }
    return out;
}

Faults faults(const Json& f, const std::string& where) {
    onlyFields(f, where,
               {"serialStatusWord", "ignoreVendorInit", "unplugAfterOpens", "unplugAfterReports", "namesKeptTo",
                "userActionTimeout", "keepAlives", "replyDelayMs", "nodeDenied", "heldByAnotherProgram",
                "hashesShortenedRpIds", "rpIdHashBytes", "deviceListFails", "unplugAnswering", "refusesLargeBlobWrites",
                "largeBlobArrayChangesBeforeRead", "updateLosesCredential", "settingsNotKept"});
    Faults out;
    if (f.contains("serialStatusWord") && !f["serialStatusWord"].is_null()) {
        const Json& sw = f["serialStatusWord"];
        if (sw.is_string()) {
            const Bytes bytes = hex(sw, where + ".serialStatusWord");
            if (bytes.size() != 2) fail(where + ".serialStatusWord", "expected 4 hex digits");
            out.serialStatusWord = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
        } else {
            out.serialStatusWord = static_cast<std::uint16_t>(number(sw, where + ".serialStatusWord", 0xFFFF));
        }
    }
    if (f.contains("ignoreVendorInit")) out.ignoreVendorInit = flag(f["ignoreVendorInit"], where + ".ignoreVendorInit");
    if (f.contains("unplugAfterOpens") && !f["unplugAfterOpens"].is_null())
        out.unplugAfterOpens = number(f["unplugAfterOpens"], where + ".unplugAfterOpens", UINT64_MAX);
    if (f.contains("namesKeptTo") && !f["namesKeptTo"].is_null())
        out.namesKeptTo = number(f["namesKeptTo"], where + ".namesKeptTo", 64);
    if (f.contains("updateLosesCredential"))
        out.updateLosesCredential = flag(f["updateLosesCredential"], where + ".updateLosesCredential");
    if (f.contains("unplugAfterReports") && !f["unplugAfterReports"].is_null())
        out.unplugAfterReports = number(f["unplugAfterReports"], where + ".unplugAfterReports", UINT64_MAX);
    if (f.contains("unplugAnswering") && !f["unplugAnswering"].is_null()) {
        const Json& r = f["unplugAnswering"];
        const std::string at = where + ".unplugAnswering";
        onlyFields(r, at, {"command", "subCommand", "afterCommand", "withParameter", "nth"});
        if (!r.contains("command")) fail(at, "needs a command");
        Faults::Request request;
        request.command = static_cast<std::uint8_t>(number(r["command"], at + ".command", 0xFF));
        if (r.contains("subCommand")) request.subCommand = number(r["subCommand"], at + ".subCommand", 0xFF);
        if (r.contains("afterCommand"))
            request.afterCommand = static_cast<std::uint8_t>(number(r["afterCommand"], at + ".afterCommand", 0xFF));
        if (r.contains("withParameter"))
            request.withParameter = static_cast<std::int64_t>(number(r["withParameter"], at + ".withParameter", 0xFF));
        if (r.contains("nth")) {
            request.nth = number(r["nth"], at + ".nth", UINT64_MAX);
            if (request.nth == 0) fail(at + ".nth", "counts from 1");
        }
        out.unplugAnswering = request;
    }
    if (f.contains("userActionTimeout"))
        out.userActionTimeout = flag(f["userActionTimeout"], where + ".userActionTimeout");
    if (f.contains("keepAlives"))
        out.keepAlives = static_cast<std::uint32_t>(number(f["keepAlives"], where + ".keepAlives", 1000));
    if (f.contains("replyDelayMs"))
        out.replyDelayMs = static_cast<std::uint32_t>(number(f["replyDelayMs"], where + ".replyDelayMs", 600000));
    if (f.contains("nodeDenied")) out.nodeDenied = flag(f["nodeDenied"], where + ".nodeDenied");
    if (f.contains("heldByAnotherProgram"))
        out.heldByAnotherProgram = flag(f["heldByAnotherProgram"], where + ".heldByAnotherProgram");
    if (f.contains("hashesShortenedRpIds"))
        out.hashesShortenedRpIds = flag(f["hashesShortenedRpIds"], where + ".hashesShortenedRpIds");
    if (f.contains("rpIdHashBytes") && !f["rpIdHashBytes"].is_null())
        out.rpIdHashBytes = static_cast<std::size_t>(number(f["rpIdHashBytes"], where + ".rpIdHashBytes", 32));
    if (f.contains("deviceListFails")) out.deviceListFails = flag(f["deviceListFails"], where + ".deviceListFails");
    if (f.contains("largeBlobArrayChangesBeforeRead") && !f["largeBlobArrayChangesBeforeRead"].is_null())
        out.largeBlobArrayChangesBeforeRead =
            number(f["largeBlobArrayChangesBeforeRead"], where + ".largeBlobArrayChangesBeforeRead", UINT32_MAX);
    if (f.contains("refusesLargeBlobWrites"))
        out.refusesLargeBlobWrites = flag(f["refusesLargeBlobWrites"], where + ".refusesLargeBlobWrites");
    if (f.contains("settingsNotKept")) out.settingsNotKept = flag(f["settingsNotKept"], where + ".settingsNotKept");
    return out;
}

Costs costs(const Json& c, const std::string& where) {
    onlyFields(c, where, {"keyAgreementMs", "pinTokenMs"});
    Costs out;
    if (c.contains("keyAgreementMs"))
        out.keyAgreementMs = static_cast<std::uint32_t>(number(c["keyAgreementMs"], where + ".keyAgreementMs", 600000));
    if (c.contains("pinTokenMs"))
        out.pinTokenMs = static_cast<std::uint32_t>(number(c["pinTokenMs"], where + ".pinTokenMs", 600000));
    return out;
}

// "touch": "late", "never", "declined", or {"afterMs": N}: in time, N ms
// after the request.
Touch touch(const Json& t, const std::string& where) {
    Touch out;
    if (t.is_string()) {
        const std::string when = t.get<std::string>();
        if (when == "late") {
            out.when = Touch::When::Late;
        } else if (when == "never") {
            out.when = Touch::When::Never;
        } else if (when == "declined") {
            out.when = Touch::When::Declined;
        } else {
            fail(where, "expected \"late\", \"never\", \"declined\" or {\"afterMs\": N}");
        }
        return out;
    }
    onlyFields(t, where, {"afterMs"});
    if (t.contains("afterMs"))
        out.afterMs = static_cast<std::uint32_t>(number(t["afterMs"], where + ".afterMs", 29999));
    return out;
}

UserPlan userPlan(const Json& u, const std::string& where) {
    onlyFields(u, where, {"unplugAfterListings", "plugAfterListings", "poweredBeforeSeenMs"});
    UserPlan out;
    if (u.contains("unplugAfterListings") && !u["unplugAfterListings"].is_null())
        out.unplugAfterListings = number(u["unplugAfterListings"], where + ".unplugAfterListings", UINT64_MAX);
    if (u.contains("plugAfterListings") && !u["plugAfterListings"].is_null())
        out.plugAfterListings = number(u["plugAfterListings"], where + ".plugAfterListings", UINT64_MAX);
    if (u.contains("poweredBeforeSeenMs"))
        out.poweredBeforeSeenMs = number(u["poweredBeforeSeenMs"], where + ".poweredBeforeSeenMs", UINT32_MAX);
    return out;
}

// "largeBlobs": true offers the large-blob array, of at most
// "maxSerializedLargeBlobArray" bytes. It starts as "largeBlobArray" (the
// serialized bytes, as a saved scenario keeps them) or holds the
// "largeBlobEntries", each {"key": 32 bytes in hex, "contents": text} sealed
// when the scenario is loaded; "damagedLargeBlobArray": true spoils its checksum.
void largeBlobs(const Json& k, const std::string& where, KeyConfig& out) {
    if (k.contains("largeBlobs")) out.largeBlobs = flag(k["largeBlobs"], where + ".largeBlobs");
    if (k.contains("maxSerializedLargeBlobArray"))
        out.maxSerializedLargeBlobArray =
            number(k["maxSerializedLargeBlobArray"], where + ".maxSerializedLargeBlobArray", UINT32_MAX);
    if (k.contains("largeBlobArray") && !k["largeBlobArray"].is_null())
        out.largeBlobArray = hex(k["largeBlobArray"], where + ".largeBlobArray");
    if (k.contains("largeBlobEntries")) {
        const Json& list = k["largeBlobEntries"];
        if (!list.is_array()) fail(where + ".largeBlobEntries", "expected an array");
        if (!out.largeBlobArray.empty()) fail(where + ".largeBlobEntries", "a key has either these or largeBlobArray");
        std::vector<Bytes> entries;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = where + ".largeBlobEntries[" + std::to_string(i) + "]";
            onlyFields(list[i], at, {"key", "contents"});
            if (!list[i].contains("key") || !list[i].contains("contents")) fail(at, "key and contents needed");
            const Bytes blobKey = hex(list[i]["key"], at + ".key");
            if (blobKey.size() != 32) fail(at + ".key", "expected 32 bytes");
            const std::string contents = text(list[i]["contents"], at + ".contents");
            if (contents.empty()) fail(at + ".contents", "empty");
            entries.push_back(sealedLargeBlob(blobKey, contents));
        }
        out.largeBlobArray = serializedLargeBlobArray(entries);
    }
    if (k.contains("damagedLargeBlobArray") && flag(k["damagedLargeBlobArray"], where + ".damagedLargeBlobArray")) {
        if (out.largeBlobArray.empty()) out.largeBlobArray = serializedLargeBlobArray({});
        out.largeBlobArray.back() ^= 0x01;
    }
}

// An option that is on, off, or (null) not offered.
std::optional<bool> offered(const Json& value, const std::string& where) {
    if (value.is_null()) return std::nullopt;
    return flag(value, where);
}

ConfigSwitches configSwitches(const Json& c, const std::string& where) {
    onlyFields(c, where,
               {"authnrCfg", "setMinPINLength", "alwaysUv", "enterpriseAttestation", "maxRpIds", "minPinLengthRpIds",
                "alwaysUvLocked", "highestMinimum", "rpIdRoom", "tokensLackAcfg", "refusesAcfgTokens", "refusals"});
    ConfigSwitches out;
    if (c.contains("authnrCfg")) out.authnrCfg = flag(c["authnrCfg"], where + ".authnrCfg");
    if (c.contains("setMinPINLength")) out.setMinPinLength = flag(c["setMinPINLength"], where + ".setMinPINLength");
    if (c.contains("alwaysUv")) out.alwaysUv = offered(c["alwaysUv"], where + ".alwaysUv");
    if (c.contains("enterpriseAttestation"))
        out.enterpriseAttestation = offered(c["enterpriseAttestation"], where + ".enterpriseAttestation");
    if (c.contains("maxRpIds"))
        out.maxRpIds = static_cast<std::uint32_t>(number(c["maxRpIds"], where + ".maxRpIds", 255));
    if (c.contains("minPinLengthRpIds")) {
        const Json& list = c["minPinLengthRpIds"];
        if (!list.is_array()) fail(where + ".minPinLengthRpIds", "expected an array");
        for (std::size_t i = 0; i < list.size(); ++i)
            out.minPinLengthRpIds.push_back(text(list[i], where + ".minPinLengthRpIds[" + std::to_string(i) + "]"));
    }
    if (c.contains("alwaysUvLocked")) out.alwaysUvLocked = flag(c["alwaysUvLocked"], where + ".alwaysUvLocked");
    if (c.contains("highestMinimum"))
        out.highestMinimum = static_cast<std::uint32_t>(number(c["highestMinimum"], where + ".highestMinimum", 63));
    if (c.contains("rpIdRoom"))
        out.rpIdRoom = static_cast<std::uint32_t>(number(c["rpIdRoom"], where + ".rpIdRoom", 255));
    if (c.contains("tokensLackAcfg")) out.tokensLackAcfg = flag(c["tokensLackAcfg"], where + ".tokensLackAcfg");
    if (c.contains("refusesAcfgTokens"))
        out.refusesAcfgTokens = flag(c["refusesAcfgTokens"], where + ".refusesAcfgTokens");
    if (c.contains("refusals")) {
        const Json& refusals = c["refusals"];
        const std::string at = where + ".refusals";
        onlyFields(refusals, at, {"enableEnterpriseAttestation", "toggleAlwaysUv", "setMinPINLength"});
        for (const auto& [name, code] : refusals.items()) {
            const auto status = static_cast<std::uint8_t>(number(code, at + "." + name, 0xFF));
            if (status == 0) fail(at + "." + name, "a refusal is not success (0)");
            out.refusals[name] = status;
        }
    }
    return out;
}

KeyConfig key(const Json& k, const std::string& where) {
    onlyFields(k, where,
               {"vendorId",
                "productId",
                "manufacturer",
                "product",
                "serial",
                "firmwareVersion",
                "fido2",
                "pin",
                "pinHash",
                "pinRetries",
                "pinProtocols",
                "pinUvAuthToken",
                "credentials",
                "shortensRpIds",
                "faults",
                "costs",
                "minPinLength",
                "maxPinLength",
                "refusedPins",
                "forcePinChange",
                "uptimeMs",
                "touch",
                "plugged",
                "user",
                "config",
                "pinLength",
                "updateUserInformation",
                "largeBlobs",
                "maxSerializedLargeBlobArray",
                "largeBlobArray",
                "largeBlobEntries",
                "damagedLargeBlobArray",
                "sensor"});
    KeyConfig out;
    if (k.contains("vendorId"))
        out.vendorId = static_cast<std::uint16_t>(number(k["vendorId"], where + ".vendorId", 0xFFFF));
    if (k.contains("productId"))
        out.productId = static_cast<std::uint16_t>(number(k["productId"], where + ".productId", 0xFFFF));
    if (k.contains("manufacturer")) out.manufacturer = name(k["manufacturer"], where + ".manufacturer");
    if (k.contains("product")) out.product = name(k["product"], where + ".product");
    if (k.contains("serial")) out.serial = hex(k["serial"], where + ".serial");
    if (out.serial.size() > 255) fail(where + ".serial", "too long");
    if (k.contains("firmwareVersion") && !k["firmwareVersion"].is_null())
        out.firmwareVersion = number(k["firmwareVersion"], where + ".firmwareVersion", INT64_MAX);
    if (k.contains("fido2")) out.fido2 = flag(k["fido2"], where + ".fido2");
    // The key keeps what a real key keeps of its PIN: LEFT(SHA-256(PIN), 16).
    const bool pinGiven = k.contains("pin") && !k["pin"].is_null();
    if (pinGiven) {
        const std::string pin = text(k["pin"], where + ".pin");
        Bytes hash = sha256(reinterpret_cast<const std::uint8_t*>(pin.data()), pin.size());
        hash.resize(16);
        out.pinHash = std::move(hash);
        out.pinCodePoints = 0;
        for (const char byte : pin) out.pinCodePoints += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }
    if (k.contains("pinLength"))
        out.pinCodePoints = static_cast<std::uint32_t>(number(k["pinLength"], where + ".pinLength", 63));
    if (k.contains("pinHash") && !k["pinHash"].is_null()) {
        if (pinGiven) fail(where + ".pinHash", "a key has either \"pin\" or \"pinHash\"");
        out.pinHash = hex(k["pinHash"], where + ".pinHash");
        if (out.pinHash->size() != 16) fail(where + ".pinHash", "expected 16 bytes");
    }
    if (k.contains("pinRetries"))
        out.pinRetries = static_cast<std::uint32_t>(number(k["pinRetries"], where + ".pinRetries", 255));
    if (k.contains("pinProtocols")) {
        const Json& list = k["pinProtocols"];
        if (!list.is_array()) fail(where + ".pinProtocols", "expected an array");
        out.pinProtocols.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto version = number(list[i], where + ".pinProtocols[" + std::to_string(i) + "]", 2);
            if (version < 1) fail(where + ".pinProtocols[" + std::to_string(i) + "]", "must be 1 or 2");
            out.pinProtocols.push_back(static_cast<int>(version));
        }
    }
    if (k.contains("credentials")) {
        const Json& list = k["credentials"];
        if (!list.is_array()) fail(where + ".credentials", "expected an array");
        out.credentials.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            out.credentials.push_back(credential(list[i], where + ".credentials[" + std::to_string(i) + "]"));
    }
    if (k.contains("minPinLength"))
        out.minPinLength = static_cast<std::uint32_t>(number(k["minPinLength"], where + ".minPinLength", 63));
    if (k.contains("maxPinLength") && !k["maxPinLength"].is_null())
        out.maxPinLength = static_cast<std::uint32_t>(number(k["maxPinLength"], where + ".maxPinLength", 63));
    if (k.contains("refusedPins")) {
        const Json& list = k["refusedPins"];
        if (!list.is_array()) fail(where + ".refusedPins", "expected an array");
        for (std::size_t i = 0; i < list.size(); ++i)
            out.refusedPins.push_back(text(list[i], where + ".refusedPins[" + std::to_string(i) + "]"));
    }
    if (k.contains("forcePinChange")) out.forcePinChange = flag(k["forcePinChange"], where + ".forcePinChange");
    if (k.contains("uptimeMs")) out.uptimeMs = number(k["uptimeMs"], where + ".uptimeMs", UINT32_MAX);
    if (k.contains("touch")) out.touch = touch(k["touch"], where + ".touch");
    if (k.contains("plugged")) out.plugged = flag(k["plugged"], where + ".plugged");
    if (k.contains("user") && !k["user"].is_null()) out.user = userPlan(k["user"], where + ".user");
    if (k.contains("shortensRpIds")) out.shortensRpIds = flag(k["shortensRpIds"], where + ".shortensRpIds");
    if (k.contains("pinUvAuthToken")) out.pinUvAuthToken = flag(k["pinUvAuthToken"], where + ".pinUvAuthToken");
    if (k.contains("updateUserInformation")) {
        const std::string under = text(k["updateUserInformation"], where + ".updateUserInformation");
        if (under != "0x0A" && under != "0x0A+0x41")
            fail(where + ".updateUserInformation", "expected \"0x0A\" or \"0x0A+0x41\"");
        out.userUpdateUnderPreview = under == "0x0A+0x41";
    }
    if (k.contains("faults") && !k["faults"].is_null()) out.faults = faults(k["faults"], where + ".faults");
    if (k.contains("costs") && !k["costs"].is_null()) out.costs = costs(k["costs"], where + ".costs");
    if (k.contains("sensor") && !k["sensor"].is_null()) out.sensor = sensor(k["sensor"], where + ".sensor");
    if (k.contains("config") && !k["config"].is_null()) out.config = configSwitches(k["config"], where + ".config");
    largeBlobs(k, where, out);
    return out;
}
}  // namespace

std::string fingerSampleName(const FingerSample& sample) {
    switch (sample.kind) {
        case FingerSample::Kind::Timeout: return "timeout";
        case FingerSample::Kind::Unplug: return "unplug";
        case FingerSample::Kind::Interrupt: return "ctrl-c";
        case FingerSample::Kind::Status: break;
    }
    if (sample.status < std::size(kSampleNames)) return kSampleNames[sample.status];
    return std::to_string(sample.status);
}

std::string hexText(const Bytes& bytes) {
    std::string out;
    for (auto b : bytes) appendHexByte(out, b);
    return out;
}

Scenario parseScenario(const std::string& json) {
    Json root;
    try {
        root = Json::parse(json);
    } catch (const Json::parse_error& e) {
        fail("JSON", e.what());
    }
    onlyFields(root, "top level", {"keys", "faults", "stats", "tokens"});
    Scenario out;
    if (root.contains("keys")) {
        const Json& keys = root["keys"];
        if (!keys.is_array()) fail("keys", "expected an array");
        for (std::size_t i = 0; i < keys.size(); ++i)
            out.keys.push_back(key(keys[i], "keys[" + std::to_string(i) + "]"));
    }
    if (root.contains("faults") && !root["faults"].is_null()) {
        const Json& f = root["faults"];
        onlyFields(f, "faults", {"deviceListFails"});
        if (f.contains("deviceListFails")) out.deviceListFails = flag(f["deviceListFails"], "faults.deviceListFails");
    }
    if (root.contains("stats") && !root["stats"].is_null()) out.stats = text(root["stats"], "stats");
    if (root.contains("tokens") && !root["tokens"].is_null()) out.tokens = text(root["tokens"], "tokens");
    return out;
}

}  // namespace sim
