#pragma once
// The three forms in which the data commands write what they found.
#include <cstdint>

enum class ListFormat : std::uint8_t { Text, Json, Csv };
