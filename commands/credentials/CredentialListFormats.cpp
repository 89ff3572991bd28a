#include "commands/credentials/CredentialListFormats.h"

#include "commands/CsvText.h"
#include "commands/JsonText.h"
#include "commands/TextTable.h"
#include "ui/OutsideText.h"

namespace {

std::string keyTitle(const KeyCredentialsRecord& key) {
    std::string title = "Key " + (key.serialNumber ? std::to_string(*key.serialNumber) : std::string("-")) + " on " +
                        outsideText(key.node);
    if (!key.product.empty()) title += " (" + outsideText(key.product) + ")";
    return title;
}

std::string counts(const KeyCredentialsRecord& key) {
    std::string text = std::to_string(key.credentials.size()) + " listed";
    if (key.stored) text += ", " + std::to_string(*key.stored) + " stored";
    if (key.remaining) text += ", " + std::to_string(*key.remaining) + " slots left";
    if (key.largeBlobArray) {
        text += ", large-blob array " + std::to_string(key.largeBlobArray->bytes);
        if (key.largeBlobArray->maxBytes != 0) text += " of " + std::to_string(key.largeBlobArray->maxBytes);
        text += " bytes";
    }
    return text;
}

// One key's credentials: a line for each relying party, its credentials
// beneath it, the columns aligned over the whole key; on a terminal narrower
// than those lines, each credential as one field a line instead.
std::string keyCredentialsText(const KeyCredentialsRecord& key, const std::optional<std::size_t>& columns) {
    std::vector<std::vector<std::string>> rows = {
        {"    USER NAME", "DISPLAY NAME", "USER ID", "CRED PROTECT", "CREDENTIAL ID"}};
    // The large-blob column where the key keeps large blobs.
    if (key.largeBlobArray) rows.front().push_back("LARGE BLOB");
    for (const CredentialRecord& c : key.credentials) {
        rows.push_back({"    " + outsideText(c.userName), outsideText(c.displayName), hexText(c.userId),
                        c.credProtect ? std::to_string(*c.credProtect) : std::string("-"), hexText(c.credentialId)});
        if (key.largeBlobArray)
            rows.back().push_back(c.largeBlobBytes ? std::to_string(*c.largeBlobBytes) + " bytes" : std::string("-"));
    }
    const std::string table = alignedRows(rows);
    std::vector<std::string> lines;
    std::string out;
    if (columns && widestLine(table) > *columns) {
        rows.front().front() = "USER NAME";
        for (std::size_t r = 1; r < rows.size(); ++r) rows[r].front().erase(0, 4);
        lines = fieldBlocks(rows, "    ");
        lines.insert(lines.begin(), std::string());
    } else {
        for (std::size_t start = 0; start < table.size();) {
            const std::size_t end = table.find('\n', start);
            lines.push_back(table.substr(start, end - start + 1));
            start = end + 1;
        }
        out = lines.front();
    }
    for (std::size_t i = 0; i < key.credentials.size(); ++i) {
        const CredentialRecord& c = key.credentials[i];
        if (i == 0 || key.credentials[i - 1].rpId != c.rpId) {
            out += "  " + outsideText(c.rpId);
            if (!c.rpName.empty()) out += " (" + outsideText(c.rpName) + ")";
            out += '\n';
        }
        out += lines[i + 1];
    }
    return out;
}

// The large-blob array's size and the key's maximum; null where the key keeps no array or it was
// not read.
Json largeBlobArrayJson(const std::optional<LargeBlobArrayRecord>& array) {
    if (!array) return nullptr;
    return Json{{"bytes", array->bytes}, {"maxBytes", array->maxBytes != 0 ? Json(array->maxBytes) : Json(nullptr)}};
}

}  // namespace

std::string credentialListText(const std::vector<KeyCredentialsRecord>& keys, std::optional<std::size_t> columns) {
    if (keys.empty()) return "KelvoroMFA list is empty.\n";
    std::string out;
    for (const KeyCredentialsRecord& key : keys) {
        if (!out.empty()) out += '\n';
        out += keyTitle(key) + ": ";
        if (key.status != "ok") {
            out += "not listed: " + key.statusText;
            if (key.reason) out += " (" + outsideText(*key.reason) + ")";
            out += '\n';
            continue;
        }
        out += counts(key) + '\n';
        if (!key.credentials.empty()) out += keyCredentialsText(key, columns);
        for (const UnreadableRecord& rp : key.unreadable)
            out += "  " + outsideText(rp.rpId) + ": not read: " + rp.reasonText + '\n';
    }
    return out;
}

std::string credentialListJson(const std::vector<KeyCredentialsRecord>& keys) {
    Json list = Json::array();
    for (const KeyCredentialsRecord& key : keys) {
        Json entry;
        entry["node"] = jsonText(key.node);
        entry["serialNumber"] = jsonDigits(key.serialNumber);
        entry["product"] = jsonText(key.product);
        entry["status"] = key.status;
        entry["statusText"] = key.statusText;
        entry["reason"] = jsonTextOrNull(key.reason);
        entry["credentialsStored"] = jsonNumber(key.stored);
        entry["slotsLeft"] = jsonNumber(key.remaining);
        Json credentials = Json::array();
        for (const CredentialRecord& c : key.credentials) {
            Json credential;
            credential["rpId"] = jsonText(c.rpId);
            credential["rpName"] = jsonText(c.rpName);
            credential["userId"] = hexText(c.userId);
            credential["userName"] = jsonText(c.userName);
            credential["displayName"] = jsonText(c.displayName);
            credential["credentialId"] = hexText(c.credentialId);
            credential["credProtect"] = jsonNumber(c.credProtect);
            credential["largeBlob"] = c.largeBlobBytes ? Json{{"bytes", *c.largeBlobBytes}} : Json(nullptr);
            credentials.push_back(std::move(credential));
        }
        entry["credentials"] = std::move(credentials);
        Json unreadable = Json::array();
        for (const UnreadableRecord& rp : key.unreadable) {
            Json party;
            party["rpId"] = jsonText(rp.rpId);
            party["rpIdHash"] = hexText(rp.rpIdHash);
            party["reason"] = rp.reason;
            party["reasonText"] = rp.reasonText;
            unreadable.push_back(std::move(party));
        }
        entry["unreadableRelyingParties"] = std::move(unreadable);
        entry["largeBlobArray"] = largeBlobArrayJson(key.largeBlobArray);
        list.push_back(std::move(entry));
    }
    Json document;
    document["version"] = 2;
    document["keys"] = std::move(list);
    return jsonDocument(document);
}

std::string credentialListCsv(const std::vector<KeyCredentialsRecord>& keys) {
    std::string out = csvRow({"serialNumber", "node", "rpId", "rpName", "userId", "userName", "displayName",
                              "credentialId", "credProtect", "largeBlobBytes", "status", "statusText", "reason"});
    for (const KeyCredentialsRecord& key : keys) {
        for (const CredentialRecord& c : key.credentials) {
            out += csvRow({numberOrEmpty(key.serialNumber), key.node, c.rpId, c.rpName, hexText(c.userId), c.userName,
                           c.displayName, hexText(c.credentialId), numberOrEmpty(c.credProtect),
                           numberOrEmpty(c.largeBlobBytes), key.status, key.statusText, ""});
        }
        // A key that was not listed has a row of its own, without a credential.
        if (key.status != "ok") {
            out += csvRow({numberOrEmpty(key.serialNumber), key.node, "", "", "", "", "", "", "", "", key.status,
                           key.statusText, key.reason.value_or("")});
        }
    }
    return out;
}

std::string credentialList(const std::vector<KeyCredentialsRecord>& keys, ListFormat format,
                           std::optional<std::size_t> columns) {
    switch (format) {
        case ListFormat::Json: return credentialListJson(keys);
        case ListFormat::Csv: return credentialListCsv(keys);
        case ListFormat::Text: break;
    }
    return credentialListText(keys, columns);
}
