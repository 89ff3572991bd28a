#pragma once
// The three forms of `kelvoro-credman --list-keys`. Text from a key or the
// system stays harmless in each: it cannot break a line, a CSV row or the JSON
// document, and in text and CSV it cannot drive a terminal.
#include <cstdint>
#include <string>
#include <vector>

#include "app/KeyRecord.h"

enum class ListFormat : std::uint8_t { Text, Json, Csv };

// For a person: a header and one line per key, columns aligned, the name last;
// a key that could not be read has the reason and the remedy after its name.
// Without a key, the dialogue's "KelvoroMFA list is empty." alone. Outside
// text goes through outsideText.
std::string keyListText(const std::vector<KeyRecord>& records);

// One JSON document, {"version": 1, "keys": [...]}, valid UTF-8: control
// characters by JSON's own escapes, each byte that is not part of valid UTF-8
// as the text "\xHH", and then the product name's exact bytes in "productHex".
std::string keyListJson(const std::vector<KeyRecord>& records);

// RFC 4180: a header row, then one row per key, CRLF line ends, a field quoted
// when it holds a comma or a quote. Every field goes through outsideText, so
// control characters read "\x1B" and no field holds a line end.
std::string keyListCsv(const std::vector<KeyRecord>& records);

std::string keyList(const std::vector<KeyRecord>& records, ListFormat format);
