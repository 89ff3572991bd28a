#pragma once
// The three forms of `kelvoro-credman --list-keys`. Text from a key or the
// system stays harmless in each: it cannot break a line, a CSV row or the JSON
// document, and it cannot drive a terminal or a spreadsheet.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/ListFormat.h"
#include "commands/keys/KeyRecord.h"

// For a person: a header and one line per key, columns aligned, the name last;
// a key that could not be read has the reason and the remedy after its name.
// Without a key, the dialogue's "KelvoroMFA list is empty." alone. Outside
// text goes through outsideText.
// Where `columns`, the width of the terminal it is written to, is narrower
// than the table, each key is written one field a line instead, the keys
// parted by an empty line.
std::string keyListText(const std::vector<KeyRecord>& records, std::optional<std::size_t> columns = std::nullopt);

// One JSON document, {"version": 2, "keys": [...]}, in printable ASCII
// (commands/JsonText.h); each byte of a product name that is not part of
// valid UTF-8 as the text "\xHH", and then the name's exact bytes in
// "productHex". Numbers that may exceed 2^53 (firmware version, serial
// number) are strings of digits.
std::string keyListJson(const std::vector<KeyRecord>& records);

// RFC 4180 (commands/CsvText.h): a header row, then one row per key, CRLF
// line ends.
std::string keyListCsv(const std::vector<KeyRecord>& records);

std::string keyList(const std::vector<KeyRecord>& records, ListFormat format,
                    std::optional<std::size_t> columns = std::nullopt);
