#include "commands/CsvText.h"

#include "ui/OutsideText.h"

namespace {

bool startsFormula(const std::string& text) {
    if (text.empty()) return false;
    const char first = text.front();
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
}

}  // namespace

std::string csvField(const std::string& value) {
    std::string text = outsideText(value);
    // The escaped text starts as the value does, but for a control character
    // or a byte that is not UTF-8, which it writes as "\xHH".
    if (startsFormula(value)) text.insert(0, 1, '\'');
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csvRow(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) row += ',';
        row += csvField(fields[i]);
    }
    return row + "\r\n";
}
