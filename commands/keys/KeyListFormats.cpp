#include "commands/keys/KeyListFormats.h"

#include <cstddef>
#include <optional>

#include "commands/CsvText.h"
#include "commands/JsonText.h"
#include "commands/TextTable.h"
#include "ui/OutsideText.h"

namespace {

// A USB vendor or product ID as lsusb and sysfs write it: four lower-case hex
// digits.
std::string usbId(std::uint16_t id) {
    constexpr char digits[] = "0123456789abcdef";
    std::string text(4, '0');
    for (std::size_t i = 0; i < 4; ++i) text[3 - i] = digits[(id >> (4 * i)) & 0x0F];
    return text;
}

std::string flagOrEmpty(const std::optional<bool>& value) {
    if (!value) return {};
    return *value ? "true" : "false";
}

// ---- text

constexpr const char* absent = "-";

std::string orAbsent(const std::string& text) { return text.empty() ? std::string(absent) : text; }

std::string onOff(bool value) { return value ? "on" : "off"; }

// The settings in one cell, "-" for a key that was not read: always-UV and
// enterprise attestation where the key offers them, whether it takes
// configuration ("cfg" or "no-cfg") and a minimum PIN length in it
// ("set-min"), and a demanded PIN change.
std::string settingsCell(const KeyRecord& r) {
    if (!r.authnrCfg) return absent;
    std::string cell;
    const auto add = [&cell](const std::string& item) {
        if (!cell.empty()) cell += ' ';
        cell += item;
    };
    if (r.alwaysUv) add("always-uv:" + onOff(*r.alwaysUv));
    if (r.enterpriseAttestation) add("ep:" + onOff(*r.enterpriseAttestation));
    add(*r.authnrCfg ? "cfg" : "no-cfg");
    if (r.setMinPinLength.value_or(false)) add("set-min");
    if (r.pinChangeRequired.value_or(false)) add("force-pin-change");
    return cell;
}

// The fingerprints in words: "none" (no sensor), "enrolled", "not enrolled",
// and for a sensor on a key without a PIN, the PIN it needs first.
std::string fingerprintsCell(const KeyRecord& r) {
    if (!r.bioEnroll) return absent;
    if (*r.bioEnroll != "not-enrolled") return *r.bioEnroll;
    return r.status == "pin-not-set" ? "not enrolled (set a PIN first)" : "not enrolled";
}

// A key that demands a new PIN is usable for nothing else, though its state
// reads "ok": the text says so where JSON and CSV have forcePinChange.
std::string statusCell(const KeyRecord& r) {
    return r.status == "ok" && r.pinChangeRequired.value_or(false) ? "PIN change required" : r.statusText;
}

std::vector<std::string> textRow(const KeyRecord& r) {
    const std::string product = r.productId ? usbId(*r.productId) : absent;
    std::string name = outsideText(r.product);
    if (r.reason) {
        if (!name.empty()) name += ' ';
        name += "(not read: " + outsideText(*r.reason) + "; " + outsideText(r.remedy.value_or("")) + ")";
    }
    return {outsideText(r.node),
            usbId(r.vendorId) + ":" + product,
            orAbsent(numberOrEmpty(r.firmwareVersion)),
            orAbsent(numberOrEmpty(r.serialNumber)),
            orAbsent(numberOrEmpty(r.pinRetries)),
            orAbsent(numberOrEmpty(r.minPinLength)),
            settingsCell(r),
            fingerprintsCell(r),
            statusCell(r),
            name};
}

// ---- JSON

Json jsonFlag(const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

std::string keyListText(const std::vector<KeyRecord>& records, std::optional<std::size_t> columns) {
    if (records.empty()) return "KelvoroMFA list is empty.\n";
    std::vector<std::vector<std::string>> rows = {{"NODE", "USB ID", "FIRMWARE", "SERIAL", "PIN RETRIES", "MIN PIN",
                                                   "SETTINGS", "FINGERPRINTS", "STATUS", "NAME"}};
    for (const KeyRecord& record : records) rows.push_back(textRow(record));
    std::string table = alignedRows(rows);
    if (!columns || widestLine(table) <= *columns) return table;
    std::string out;
    for (const std::string& block : fieldBlocks(rows, "")) {
        if (!out.empty()) out += '\n';
        out += block;
    }
    return out;
}

std::string keyListJson(const std::vector<KeyRecord>& records) {
    Json keys = Json::array();
    for (const KeyRecord& r : records) {
        Json key;
        key["node"] = jsonText(r.node);
        key["vendorId"] = usbId(r.vendorId);
        key["productId"] = r.productId ? Json(usbId(*r.productId)) : Json(nullptr);
        key["product"] = jsonText(r.product);
        if (!isValidUtf8(r.product)) key["productHex"] = hexText(r.product);
        key["firmwareVersion"] = jsonDigits(r.firmwareVersion);
        key["serialNumber"] = jsonDigits(r.serialNumber);
        key["status"] = r.status;
        key["statusText"] = r.statusText;
        key["pinRetries"] = jsonNumber(r.pinRetries);
        key["reason"] = jsonTextOrNull(r.reason);
        key["remedy"] = jsonTextOrNull(r.remedy);
        key["minPinLength"] = jsonNumber(r.minPinLength);
        key["forcePinChange"] = jsonFlag(r.pinChangeRequired);
        key["remainingDiscoverableCredentials"] = jsonNumber(r.remainingCredentials);
        key["alwaysUv"] = jsonFlag(r.alwaysUv);
        key["enterpriseAttestation"] = jsonFlag(r.enterpriseAttestation);
        key["authnrCfg"] = jsonFlag(r.authnrCfg);
        key["setMinPINLength"] = jsonFlag(r.setMinPinLength);
        key["bioEnroll"] = jsonTextOrNull(r.bioEnroll);
        keys.push_back(std::move(key));
    }
    Json document;
    document["version"] = 3;
    document["keys"] = std::move(keys);
    return jsonDocument(document);
}

std::string keyListCsv(const std::vector<KeyRecord>& records) {
    std::string out =
        csvRow({"node", "vendorId", "productId", "product", "firmwareVersion", "serialNumber", "status", "statusText",
                "pinRetries", "reason", "remedy", "minPinLength", "forcePinChange", "remainingDiscoverableCredentials",
                "alwaysUv", "enterpriseAttestation", "authnrCfg", "setMinPINLength", "bioEnroll"});
    for (const KeyRecord& r : records) {
        out += csvRow({r.node, usbId(r.vendorId), r.productId ? usbId(*r.productId) : std::string(), r.product,
                       numberOrEmpty(r.firmwareVersion), numberOrEmpty(r.serialNumber), r.status, r.statusText,
                       numberOrEmpty(r.pinRetries), r.reason.value_or(""), r.remedy.value_or(""),
                       numberOrEmpty(r.minPinLength), flagOrEmpty(r.pinChangeRequired),
                       numberOrEmpty(r.remainingCredentials), flagOrEmpty(r.alwaysUv),
                       flagOrEmpty(r.enterpriseAttestation), flagOrEmpty(r.authnrCfg), flagOrEmpty(r.setMinPinLength),
                       r.bioEnroll.value_or("")});
    }
    return out;
}

std::string keyList(const std::vector<KeyRecord>& records, ListFormat format, std::optional<std::size_t> columns) {
    switch (format) {
        case ListFormat::Json: return keyListJson(records);
        case ListFormat::Csv: return keyListCsv(records);
        case ListFormat::Text: break;
    }
    return keyListText(records, columns);
}
