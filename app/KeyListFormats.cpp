/*
 * Renders key records as an aligned table, a JSON document or CSV, each built whole in memory and
 * returned as one string. keyList picks the form, and the forms share the helpers for USB IDs and
 * optional numbers. A missing value reads "-" in the table's aligned columns, null in JSON and an
 * empty field in CSV, so it stays distinct from a real 0.
 */
#include "app/KeyListFormats.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include <nlohmann/json.hpp>

#include "ui/HexDigits.h"
#include "ui/OutsideText.h"

namespace {

// A USB vendor or product ID as lsusb and sysfs write it: four lower-case hex
// digits.
std::string usbId(std::uint16_t id) {
    constexpr char digits[] = "0123456789abcdef";
    std::string text(4, '0');
    // The lowest four bits go to the last place: for 0x00AF, i = 0 puts "f" at index 3 and i = 1
    // puts "a" at index 2, giving "00af".
    for (std::size_t i = 0; i < 4; ++i) text[3 - i] = digits[(id >> (4 * i)) & 0x0F];
    return text;
}

template <class T>
std::string numberOrEmpty(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string();
}

// ---- text

constexpr const char* absent = "-";

// Columns are aligned by characters, not bytes; an escaped text is UTF-8.
std::size_t columns(const std::string& text) {
    // Skips UTF-8 continuation bytes, whose top two bits are 10: "é" is C3 A9, and only C3 counts,
    // so it takes one column.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The name is not among these columns; keyListText appends it unpadded. Another column has to be
// added to the header row and to textRow in the same position.
constexpr std::size_t alignedColumns = 6;
using TextRow = std::array<std::string, alignedColumns>;

TextRow textRow(const KeyRecord& r) {
    const std::string product = r.productId ? usbId(*r.productId) : absent;
    const auto orAbsent = [](const std::string& text) { return text.empty() ? std::string(absent) : text; };
    return {outsideText(r.node),
            usbId(r.vendorId) + ":" + product,
            orAbsent(numberOrEmpty(r.firmwareVersion)),
            orAbsent(numberOrEmpty(r.serialNumber)),
            orAbsent(numberOrEmpty(r.pinRetries)),
            r.statusText};
}

// ---- CSV

std::string csvField(const std::string& value) {
    // Escaping comes first, so only commas and quotes are left to test for. A quote inside is
    // doubled: a "b", c becomes "a ""b"", c".
    std::string text = outsideText(value);
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// ---- JSON

using Json = nlohmann::ordered_json;

// dump() throws on invalid UTF-8, so such bytes are escaped before the text enters the document;
// control characters are left for dump() to escape.
Json jsonText(const std::string& text) { return invalidUtf8Escaped(text); }

template <class T>
Json jsonNumber(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json jsonTextOrNull(const std::optional<std::string>& text) { return text ? jsonText(*text) : Json(nullptr); }

std::string hexBytes(const std::string& bytes) {
    std::string hex;
    // Without the cast a byte such as 0xE9 would be negative where char is signed.
    for (const char byte : bytes) appendHexByte(hex, static_cast<unsigned char>(byte));
    return hex;
}

}  // namespace

std::string keyListText(const std::vector<KeyRecord>& records) {
    if (records.empty()) return "KelvoroMFA list is empty.\n";
    std::vector<TextRow> rows = {{"NODE", "USB ID", "FIRMWARE", "SERIAL", "PIN RETRIES", "STATUS"}};
    for (const KeyRecord& record : records) rows.push_back(textRow(record));
    std::array<std::size_t, alignedColumns> widths{};
    // The header row is measured too, so a column is never narrower than its title and the padding
    // below cannot go below zero. With width 6, the cell "12" gets 6 - 2 + 2 = 6 spaces.
    for (const TextRow& row : rows) {
        for (std::size_t c = 0; c < alignedColumns; ++c) widths[c] = std::max(widths[c], columns(row[c]));
    }
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t c = 0; c < alignedColumns; ++c)
            out += rows[i][c] + std::string(widths[c] - columns(rows[i][c]) + 2, ' ');
        if (i == 0) {
            out += "NAME\n";
            continue;
        }
        // Row 0 is the header, so row i belongs to record i - 1.
        const KeyRecord& record = records[i - 1];
        std::string name = outsideText(record.product);
        if (record.reason) {
            if (!name.empty()) name += ' ';
            name += "(not read: " + outsideText(*record.reason) + "; " + outsideText(record.remedy.value_or("")) + ")";
        }
        // A line without a name ends with its last column.
        if (name.empty()) out.erase(out.find_last_not_of(' ') + 1);
        out += name + '\n';
    }
    return out;
}

std::string keyListJson(const std::vector<KeyRecord>& records) {
    // An explicit array, so that no keys print as [] and not as null.
    Json keys = Json::array();
    for (const KeyRecord& r : records) {
        // ordered_json keeps insertion order, so the assignments below set the order of the
        // members in the output.
        Json key;
        key["node"] = jsonText(r.node);
        key["vendorId"] = usbId(r.vendorId);
        key["productId"] = r.productId ? Json(usbId(*r.productId)) : Json(nullptr);
        key["product"] = jsonText(r.product);
        if (!isValidUtf8(r.product)) key["productHex"] = hexBytes(r.product);
        key["firmwareVersion"] = jsonNumber(r.firmwareVersion);
        // As a string the number stays exact in readers that hold JSON numbers as doubles, which
        // are exact only up to 2^53.
        key["serialNumber"] = r.serialNumber ? Json(std::to_string(*r.serialNumber)) : Json(nullptr);
        key["status"] = r.status;
        key["statusText"] = r.statusText;
        key["pinRetries"] = jsonNumber(r.pinRetries);
        key["reason"] = jsonTextOrNull(r.reason);
        key["remedy"] = jsonTextOrNull(r.remedy);
        keys.push_back(std::move(key));
    }
    Json document;
    document["version"] = 1;
    document["keys"] = std::move(keys);
    return document.dump(2) + "\n";
}

std::string keyListCsv(const std::vector<KeyRecord>& records) {
    std::string out =
        "node,vendorId,productId,product,firmwareVersion,serialNumber,status,statusText,pinRetries,reason,remedy\r\n";
    for (const KeyRecord& r : records) {
        // The order has to match the header row above. Without records the header alone is
        // returned.
        const std::string fields[] = {r.node,
                                      usbId(r.vendorId),
                                      r.productId ? usbId(*r.productId) : std::string(),
                                      r.product,
                                      numberOrEmpty(r.firmwareVersion),
                                      numberOrEmpty(r.serialNumber),
                                      r.status,
                                      r.statusText,
                                      numberOrEmpty(r.pinRetries),
                                      r.reason.value_or(""),
                                      r.remedy.value_or("")};
        bool first = true;
        for (const std::string& field : fields) {
            if (!first) out += ',';
            first = false;
            out += csvField(field);
        }
        out += "\r\n";
    }
    return out;
}

std::string keyList(const std::vector<KeyRecord>& records, ListFormat format) {
    switch (format) {
        case ListFormat::Json: return keyListJson(records);
        case ListFormat::Csv: return keyListCsv(records);
        // Leaves the switch for the return below, which also serves a value that is no enumerator.
        case ListFormat::Text: break;
    }
    return keyListText(records);
}
