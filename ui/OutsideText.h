#pragma once
// Text that a key or a website chose (product name, RP ID, user and display
// names), made safe to print on a terminal.
#include <string>
#include <string_view>

// Returns the text with every byte that could drive the terminal, reorder
// what the user reads, or that is not part of valid UTF-8 (RFC 3629) written
// as "\xHH", two upper-case hex digits: the C0 controls 0x00 to 0x1F, DEL
// 0x7F, both bytes of each C1 control U+0080 to U+009F (C2 80 to C2 9F), the
// three bytes of each bidirectional embedding, override and isolate control
// U+202A to U+202E (E2 80 AA to E2 80 AE) and U+2066 to U+2069 (E2 81 A6 to
// E2 81 A9), so that U+202E reads "\xE2\x80\xAE", and each byte of an
// overlong form, a surrogate, a code point above U+10FFFF or a truncated
// sequence. All other text, non-Latin and right-to-left UTF-8 and the
// backslash included ("CORP\alice" stays as it is), is returned unchanged.
std::string outsideText(std::string_view text);

// Returns the text with only the bytes that are not part of valid UTF-8
// written as "\xHH", as outsideText writes them; control characters stay as
// they are. For formats with escapes of their own for control characters
// (JSON), which must hold valid UTF-8 whatever a key sends.
std::string invalidUtf8Escaped(std::string_view text);

// Whether the text is valid UTF-8 (RFC 3629) as a whole.
bool isValidUtf8(std::string_view text);
