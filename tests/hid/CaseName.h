#pragma once
// Test names for table cases, made from the behaviour a case describes:
// letters and digits kept, every other run of characters one underscore.
#include <cctype>
#include <string>

inline std::string caseName(const char* behaviour) {
    std::string name;
    for (const char* p = behaviour; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)) != 0) {
            name += *p;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return name;
}
