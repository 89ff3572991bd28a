/*
 * Builds and writes the one-line notice for a key that could not be opened: the node's access
 * result picks both the reason given and the advice.
 */
#include "fido/UnopenedKey.h"

#include <iostream>

#include "fido/LibraryText.h"
#include "ui/OutsideText.h"

namespace Fido {

std::string unopenedKeyNotice(std::string_view path, std::string_view product, const platform::NodeAccess& access,
                              int openResult) {
    using Result = platform::NodeAccess::Result;
    const std::string node = outsideText(path);
    std::string line = "kelvoro-credman: KelvoroMFA key " + node;
    if (!product.empty()) line += " (" + outsideText(product) + ")";
    line += " not listed: ";
    // This process may open the node, so permissions do not explain the failure and libfido2's own
    // result is given instead.
    if (access.result == Result::Allowed) {
        line += "it did not answer libfido2 (";
        line += fido_strerr(openResult);
        line += ")";
    } else {
        line += outsideText(access.reason);
    }
    // Only Denied is answered with advice on access rights; every other result, Allowed included,
    // asks for a replug.
    if (access.result == Result::Denied) {
        line += "; give this user read and write access to " + node;
    } else {
        line += "; plug the key in again";
    }
    line += ", see TROUBLESHOOTING in kelvoro-credman(1)";
    return line;
}

void writeUnopenedKeyNotice(const std::string& line) { std::cerr << line << '\n' << std::flush; }

void reportUnopenedKey(const fido_dev_info_t* entry, int openResult) {
    const char* path = fido_dev_info_path(entry);
    if (path == nullptr) return;
    const platform::NodeAccess access = platform::nodeAccess(path);
    // The temporary string from orEmpty lives until this full expression ends, so the string_view
    // parameter stays valid throughout the call.
    writeUnopenedKeyNotice(unopenedKeyNotice(path, orEmpty(fido_dev_info_product_string(entry)), access, openResult));
}

}  // namespace Fido
