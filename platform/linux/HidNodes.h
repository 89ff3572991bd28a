#pragma once
// The pieces of the Linux HID device checks (HidNodes.cpp) that read what the
// system wrote or answered, apart from where it is, so that they can be tried
// on files and answers made for the purpose.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace platform::hidraw {

// The usage page of a HID report descriptor as libfido2 reads it to tell a
// FIDO device (0xF1D0): the value of the last Usage Page item. None when the
// descriptor has no Usage Page, or when libfido2 refuses it: an item with 4
// bytes of data, a long item (or any other item whose tag is 15), or an item
// cut short by the end of the descriptor.
std::optional<std::uint32_t> usagePage(std::string_view descriptor);

// nodeAccess()'s answer when opening the node failed with `error` (errno):
// Denied for a refusal, by the file's mode or by a security module or device
// cgroup (EACCES, EPERM), Failed for any other reason; with the system's words.
NodeAccess accessFailure(int error);

// fidoNodes(), reading the sysfs mounted at `sysfs` ("/sys").
std::vector<FidoNode> fidoNodesIn(const std::filesystem::path& sysfs);

}  // namespace platform::hidraw
