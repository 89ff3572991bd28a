#pragma once
// A key of the supported vendor that is plugged in but cannot be opened is
// left out of the key list. So that the user learns why it is missing, one
// line on standard error names it, the reason and the remedy; standard output,
// the dialogue, stays as it is.
#include <string>
#include <string_view>

#include <fido.h>

#include "platform/Platform.h"

namespace Fido {

// The line, without its line end: the node and the product name (both
// escaped as outside text; the name left out when the key reports none), the
// system's reason or, when the node itself opens, libfido2's result
// `openResult`, what to do, and where to read more.
std::string unopenedKeyNotice(std::string_view path, std::string_view product, const platform::NodeAccess& access,
                              int openResult);

// Writes the line, with its line end, to standard error.
void writeUnopenedKeyNotice(const std::string& line);

// Writes the line for this device-info entry, whose opening ended with
// `openResult`, to standard error. Asks the system about the entry's node.
void reportUnopenedKey(const fido_dev_info_t* entry, int openResult);

}  // namespace Fido
