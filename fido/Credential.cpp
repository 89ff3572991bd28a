#include "fido/Credential.h"

#include <utility>

#include <fido.h>

#include "fido/LibraryText.h"

namespace Fido {

Credential::Credential(const Device& dev, const fido_cred_t* cred, std::string rp)
    : device(&dev),
      credentialId(fido_cred_id_ptr(cred), fido_cred_id_ptr(cred) + fido_cred_id_len(cred)),
      rpId(std::move(rp)),
      userName(orEmpty(fido_cred_user_name(cred))),
      displayName(orEmpty(fido_cred_display_name(cred))) {}

Credential::Credential(const Device& dev, std::vector<unsigned char> id, std::string rp, std::string user,
                       std::string display)
    : device(&dev),
      credentialId(std::move(id)),
      rpId(std::move(rp)),
      userName(std::move(user)),
      displayName(std::move(display)) {}

}  // namespace Fido
