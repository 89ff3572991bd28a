#include "fido/Credential.h"

#include <utility>

#include <fido.h>

#include "fido/LibraryText.h"

namespace Fido {

namespace {

std::vector<unsigned char> userIdOf(const fido_cred_t* cred) {
    const unsigned char* id = fido_cred_user_id_ptr(cred);
    if (id == nullptr) return {};
    return {id, id + fido_cred_user_id_len(cred)};
}

std::optional<int> credProtectOf(const fido_cred_t* cred) {
    const int level = fido_cred_prot(cred);
    if (level == 0) return std::nullopt;
    return level;
}

LargeBlobKey largeBlobKeyOf(const fido_cred_t* cred) {
    const unsigned char* key = fido_cred_largeblob_key_ptr(cred);
    if (key == nullptr) return {};
    return LargeBlobKey(key, key + fido_cred_largeblob_key_len(cred));
}

}  // namespace

Credential::Credential(const Device& dev, const fido_cred_t* cred, std::string rp, std::string rpDisplayName)
    : device(&dev),
      credentialId(fido_cred_id_ptr(cred), fido_cred_id_ptr(cred) + fido_cred_id_len(cred)),
      rpId(std::move(rp)),
      userName(orEmpty(fido_cred_user_name(cred))),
      displayName(orEmpty(fido_cred_display_name(cred))),
      rpName(std::move(rpDisplayName)),
      userId(userIdOf(cred)),
      credProtect(credProtectOf(cred)),
      largeBlobKey(largeBlobKeyOf(cred)) {}

Credential::Credential(const Device& dev, std::vector<unsigned char> id, std::string rp, std::string user,
                       std::string display)
    : device(&dev),
      credentialId(std::move(id)),
      rpId(std::move(rp)),
      userName(std::move(user)),
      displayName(std::move(display)) {}

}  // namespace Fido
