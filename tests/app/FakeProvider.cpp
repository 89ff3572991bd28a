#include "tests/app/FakeProvider.h"

#include <algorithm>
#include <new>

FakeWorld& world() {
    static FakeWorld instance;
    return instance;
}

void failForPin(std::string_view pin, const char* operation) {
    if (pin == "1234") return;
    if (pin == "blocked") throw Fido::PinBlockedException(operation, "FIDO_ERR_PIN_BLOCKED");
    if (pin == "auth") throw Fido::AuthBlockedException(operation, "FIDO_ERR_PIN_AUTH_BLOCKED");
    if (pin == "timeout") throw Fido::UserActionTimeoutException(operation, "FIDO_ERR_USER_ACTION_TIMEOUT");
    if (pin == "oom") throw std::bad_alloc();
    throw Fido::PinInvalidException(operation, "FIDO_ERR_PIN_INVALID");
}

Fido::DeletionOutcome FakeCredential::remove(std::string_view pin) const {
    failForPin(pin, "fido_credman_del_dev_rk");
    auto& users = device->key().credentialUsers;
    users.erase(std::find(users.begin(), users.end(), userName));
    return {};
}
