#pragma once
// Text that libfido2 hands out: a C string, or a null pointer where the key
// or the system gave none.
#include <string>

namespace Fido {

// The text, or the empty string for a null pointer.
inline std::string orEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace Fido
