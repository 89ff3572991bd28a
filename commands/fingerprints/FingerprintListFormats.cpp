#include "commands/fingerprints/FingerprintListFormats.h"

#include "commands/CsvText.h"
#include "commands/JsonText.h"
#include "commands/TextTable.h"
#include "ui/OutsideText.h"

namespace {

std::string countText(std::size_t count) {
    if (count == 0) return "no fingerprints";
    return std::to_string(count) + (count == 1 ? " fingerprint" : " fingerprints");
}

std::string sensorText(const SensorRecord& key) {
    std::string text = key.kind == 0 ? "sensor" : sensorKindWord(key.kind) + " sensor";
    if (key.maxSamples == 1) text += ", 1 sample a fingerprint";
    if (key.maxSamples > 1) text += ", " + std::to_string(key.maxSamples) + " samples a fingerprint";
    return text;
}

}  // namespace

std::string sensorKindWord(std::uint8_t kind) {
    switch (kind) {
        case 1: return "touch";
        case 2: return "swipe";
        default: return "";
    }
}

std::string fingerprintListText(const SensorRecord& key) {
    std::string out = "Key " + std::to_string(key.serialNumber) + " on " + outsideText(key.node);
    if (!key.product.empty()) out += " (" + outsideText(key.product) + ")";
    out += ": " + countText(key.fingerprints.size()) + "; " + sensorText(key) + '\n';
    if (key.fingerprints.empty()) return out;
    std::vector<std::vector<std::string>> rows = {{"  ID", "NAME"}};
    for (const FingerprintRecord& f : key.fingerprints) rows.push_back({"  " + hexText(f.id), outsideText(f.name)});
    return out + alignedRows(rows);
}

std::string fingerprintListJson(const SensorRecord& key) {
    Json document;
    document["node"] = jsonText(key.node);
    document["serialNumber"] = std::to_string(key.serialNumber);
    document["product"] = jsonText(key.product);
    Json sensor;
    sensor["kind"] = key.kind == 0 ? Json(nullptr) : Json(sensorKindWord(key.kind));
    sensor["maxSamples"] = key.maxSamples == 0 ? Json(nullptr) : Json(key.maxSamples);
    document["sensor"] = std::move(sensor);
    Json list = Json::array();
    for (const FingerprintRecord& f : key.fingerprints) {
        Json entry;
        entry["id"] = hexText(f.id);
        entry["name"] = jsonText(f.name);
        list.push_back(std::move(entry));
    }
    document["fingerprints"] = std::move(list);
    return jsonDocument(document);
}

std::string fingerprintListCsv(const SensorRecord& key) {
    std::string out = csvRow({"serialNumber", "sensorKind", "maxSamples", "id", "name"});
    const std::string samples = key.maxSamples == 0 ? std::string() : std::to_string(key.maxSamples);
    for (const FingerprintRecord& f : key.fingerprints) {
        out += csvRow({std::to_string(key.serialNumber), sensorKindWord(key.kind), samples, hexText(f.id), f.name});
    }
    return out;
}

std::string fingerprintList(const SensorRecord& key, ListFormat format) {
    switch (format) {
        case ListFormat::Json: return fingerprintListJson(key);
        case ListFormat::Csv: return fingerprintListCsv(key);
        case ListFormat::Text: break;
    }
    return fingerprintListText(key);
}
