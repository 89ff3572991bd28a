#pragma once
// What the data commands' JSON documents share: text from a key or the system
// carried exactly, and a document whose bytes are printable ASCII alone, so
// that no product or user name can drive the terminal that shows it.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// The text as a JSON string value: valid UTF-8 as it is; each byte that is
// not part of valid UTF-8 as the text "\xHH" (ui/OutsideText.h), since a JSON
// string holds Unicode text only.
Json jsonText(std::string_view text);

// Bytes as upper-case hex digits, two a byte.
std::string hexText(std::string_view bytes);

// The document, indented by two, with a line end: every character outside
// printable ASCII (controls, DEL, C1 controls, every non-ASCII character) is
// written as a \uXXXX escape, which reads back as the same text.
std::string jsonDocument(const Json& document);

// An optional fact as a JSON value; null when it was not told. A number as a
// number, or as a string of decimal digits (jsonDigits: serial numbers and
// versions, which a reader must not round); text as jsonText gives it.
template <class T>
Json jsonNumber(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}
template <class T>
Json jsonDigits(const std::optional<T>& value) {
    return value ? Json(std::to_string(*value)) : Json(nullptr);
}
inline Json jsonTextOrNull(const std::optional<std::string>& text) { return text ? jsonText(*text) : Json(nullptr); }
