#pragma once
// RFC 4180 rows for the data commands' CSV, safe in a terminal and in a
// spreadsheet.
#include <optional>
#include <string>
#include <vector>

// One field: its text through outsideText (ui/OutsideText.h), so that control
// characters read "\x1B" and no field holds a line end; quoted when it holds
// a comma or a quote, each quote doubled. A field that begins with "=", "+",
// "-", "@", a tab or a CR gets a leading "'", so that a spreadsheet takes it
// for text and never runs it as a formula (OWASP's advice for CSV).
std::string csvField(const std::string& value);

// The fields joined by commas, with the CRLF line end.
std::string csvRow(const std::vector<std::string>& fields);

// An optional number as a field: its digits, or empty when it was not told.
template <class T>
std::string numberOrEmpty(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string();
}
