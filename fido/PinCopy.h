#pragma once
// The NUL-terminated copy of a PIN that one libfido2 call gets. It is made for
// that call alone, as a temporary, and held in a SecureString, so its heap
// block is overwritten on release; a PIN short enough for the string's inner
// buffer is overwritten here before the string goes away.
#include <cstddef>
#include <string_view>

#include "ui/SecureString.h"

namespace Fido {

class PinCopy {
public:
    explicit PinCopy(std::string_view pin) : text(pin.data(), pin.size()) {}
    ~PinCopy() {
        try {
            fillRandom(text.data(), text.size());
        } catch (...) {
            volatile char* p = text.data();
            for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
        }
    }
    PinCopy(const PinCopy&) = delete;
    PinCopy& operator=(const PinCopy&) = delete;

    const char* c_str() const { return text.c_str(); }

private:
    SecureString text;
};

}  // namespace Fido
