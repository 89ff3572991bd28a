#pragma once
// The three forms of `kelvoro-credman --list-credentials`, with the same care
// for outside text as the key list's (commands/keys/KeyListFormats.h).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/ListFormat.h"
#include "commands/credentials/CredentialRecord.h"

// For a person: each key on a line of its own with its counts, then its
// credentials grouped by relying party, columns aligned by their width on a
// terminal. Where `columns`, the width of the terminal it is written to, is
// narrower than a key's table, that key's credentials are written one field
// a line instead. Outside text goes through outsideText.
std::string credentialListText(const std::vector<KeyCredentialsRecord>& keys,
                               std::optional<std::size_t> columns = std::nullopt);

// {"version": 2, "keys": [...]}, in printable ASCII (commands/JsonText.h);
// byte strings (user ID, credential ID, RP ID hash) in upper-case hex.
std::string credentialListJson(const std::vector<KeyCredentialsRecord>& keys);

// RFC 4180 (commands/CsvText.h): a header row, then one row per credential,
// each with its key's serial number and node and the key's status ("ok"),
// and one row for each key that was not listed: its serial number and node,
// no credential, its status word, text and reason.
std::string credentialListCsv(const std::vector<KeyCredentialsRecord>& keys);

std::string credentialList(const std::vector<KeyCredentialsRecord>& keys, ListFormat format,
                           std::optional<std::size_t> columns = std::nullopt);
