// Deleting one discoverable credential from its key.
#include <fido.h>
#include <fido/credman.h>

#include "fido/Credential.h"
#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/PinCopy.h"

namespace Fido {

namespace {

// The results after which the key may have taken the write.
bool noAnswer(int r) {
    return r == FIDO_ERR_TX || r == FIDO_ERR_RX || r == FIDO_ERR_RX_NOT_CBOR || r == FIDO_ERR_RX_INVALID_CBOR ||
           r == FIDO_ERR_INTERNAL;
}

}  // namespace

DeletionOutcome Credential::remove(std::string_view pin) const {
    const PinCopy pinCopy(pin, "fido_credman_del_dev_rk");
    fido_dev_t* dev = device->handle.get();
    OpenKey key(dev);
    const int r = fido_credman_del_dev_rk(dev, credentialId.data(), credentialId.size(), pinCopy.c_str());
    if (r != FIDO_OK) {
        key.close();
        throwError("fido_credman_del_dev_rk", r);
    }
    DeletionOutcome outcome;
    if (device->largeBlobs && !largeBlobKey.empty()) {
        // libfido2 reads the array, and writes it without the entry this key
        // opens under a token with the large-blob-write permission; where no
        // entry is the credential's, it writes nothing.
        const int removed = fido_dev_largeblob_remove(dev, largeBlobKey.data(), largeBlobKey.size(), pinCopy.c_str());
        if (removed == FIDO_OK) {
            outcome.blob = DeletionOutcome::Blob::Removed;
        } else if (removed != FIDO_ERR_NOTFOUND) {
            outcome.blob = noAnswer(removed) ? DeletionOutcome::Blob::Unanswered : DeletionOutcome::Blob::Stayed;
            outcome.failure = std::string("fido_dev_largeblob_remove: ") + fido_strerr(removed);
        }
    }
    key.close();
    return outcome;
}

}  // namespace Fido
