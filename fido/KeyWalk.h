#pragma once
// The walk over libfido2's list of FIDO devices that every listing of the
// keys makes, the dialogue's and `--list-keys`; only what is done with each
// key found, and how many devices are looked at, differ.
#include <cstddef>
#include <functional>
#include <vector>

#include "fido/LibraryHandles.h"
#include "fido/UnopenedKey.h"

namespace Fido {

// The room the walk gives libfido2's list of FIDO devices, of every vendor.
// libfido2 fills as many entries as there is room for and says nothing of the
// devices that did not fit, so a full list is asked for again with twice the
// room, up to `most` entries.
struct DeviceListRoom {
    std::size_t first;
    std::size_t most;
};

// The dialogue's list: 15 FIDO devices, never more.
constexpr DeviceListRoom dialogueListRoom{15, 15};
// Every FIDO device plugged in, up to far more than a machine has.
constexpr DeviceListRoom everyDeviceRoom{16, 1024};

// Calls `take` for each FIDO2 key of the supported vendor that opens, in the
// order libfido2 reports them, with its device object open: the one opening
// (CTAPHID INIT and authenticatorGetInfo) that tells a FIDO2 key from a
// U2F-only device is the one its facts are read in. `take` owns the object;
// whatever it does not keep is closed and freed with it (DevFree). A device of
// another vendor is never opened nor sent anything. Appends each key of the
// supported vendor that is plugged in but cannot be opened to `unopened`, as
// it is found: first those libfido2 lists and cannot open (a key another
// program holds among them, found without waiting for it), then those it left
// out, found in the system's own description of the devices.
// An exception from `take` ends the walk. Throws Fido::Exception when the
// devices cannot be listed at all. Returns whether libfido2 filled all of
// `room.most`: devices beyond it, if any, were not seen.
using TakeKey = std::function<void(const fido_dev_info_t* entry, DevPtr opened)>;
bool walkKeys(const TakeKey& take, std::vector<UnopenedKey>& unopened, DeviceListRoom room);

}  // namespace Fido
