#pragma once
// --list-fingerprints in its three formats, over the shared writers: the key,
// its sensor's facts, and each fingerprint's ID and name. Text from the key is
// escaped by the writers alone.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/ListFormat.h"

struct FingerprintRecord {
    std::string id;    // the ID's bytes
    std::string name;  // as the key gave it; empty: none
};

struct SensorRecord {
    std::string node;
    std::uint64_t serialNumber = 0;
    std::string product;
    std::uint8_t kind = 0;        // 1 touch, 2 swipe; 0: not told
    std::uint8_t maxSamples = 0;  // 0: not told
    std::vector<FingerprintRecord> fingerprints;
};

// "touch", "swipe", or "" where the key did not say.
std::string sensorKindWord(std::uint8_t kind);

// Text: "Key 123456 on /dev/hidraw3 (KelvoroMFA Key): 2 fingerprints; touch
// sensor, 4 samples a fingerprint", then an ID and NAME table.
std::string fingerprintListText(const SensorRecord& key);
// JSON: one object; the man page gives its schema.
std::string fingerprintListJson(const SensorRecord& key);
// CSV: a header, then a row for each fingerprint.
std::string fingerprintListCsv(const SensorRecord& key);

std::string fingerprintList(const SensorRecord& key, ListFormat format);
