// How libfido2 result codes and vendor-channel failures become exceptions.
#include <gtest/gtest.h>

#include <fido.h>

#include <string>
#include <typeindex>
#include <typeinfo>

#include "fido/Exception.h"

namespace {

// Runs throwError and returns the dynamic type and text of what it threw.
struct Thrown {
    std::type_index type = typeid(void);
    std::string what;
};

Thrown mapped(const std::string& operation, int code) {
    try {
        Fido::throwError(operation, code);
    } catch (const Fido::Exception& e) {
        return {typeid(e), e.what()};
    }
    ADD_FAILURE() << "throwError returned for code " << code;
    return {};
}

struct MappingCase {
    int code;
    std::type_index type;
    const char* name;
};

TEST(ExceptionMapping, EachCodeGivesItsClassAndFidoErrName) {
    const MappingCase cases[] = {
        {FIDO_ERR_USER_ACTION_TIMEOUT, typeid(Fido::UserActionTimeoutException), "FIDO_ERR_USER_ACTION_TIMEOUT"},
        {FIDO_ERR_PIN_INVALID, typeid(Fido::PinInvalidException), "FIDO_ERR_PIN_INVALID"},
        {FIDO_ERR_PIN_BLOCKED, typeid(Fido::PinBlockedException), "FIDO_ERR_PIN_BLOCKED"},
        {FIDO_ERR_PIN_AUTH_BLOCKED, typeid(Fido::AuthBlockedException), "FIDO_ERR_PIN_AUTH_BLOCKED"},
        {FIDO_ERR_PIN_NOT_SET, typeid(Fido::PinNotSetException), "FIDO_ERR_PIN_NOT_SET"},
        // A reset whose touch never came, whichever of the two codes the key uses.
        {FIDO_ERR_ACTION_TIMEOUT, typeid(Fido::UserActionTimeoutException), "FIDO_ERR_ACTION_TIMEOUT"},
        {FIDO_ERR_PIN_POLICY_VIOLATION, typeid(Fido::PinPolicyViolationException), "FIDO_ERR_PIN_POLICY_VIOLATION"},
        // A reset after the key's time for one.
        {FIDO_ERR_NOT_ALLOWED, typeid(Fido::NotAllowedException), "FIDO_ERR_NOT_ALLOWED"},
        // Neighbours of the mapped codes: the key's refusal, with its status.
        {0x33, typeid(Fido::KeyRefusalException), "FIDO_ERR_PIN_AUTH_INVALID"},
        {FIDO_ERR_NO_CREDENTIALS, typeid(Fido::NoCredentialsException), "FIDO_ERR_NO_CREDENTIALS"},
        {FIDO_ERR_OPERATION_DENIED, typeid(Fido::KeyRefusalException), "FIDO_ERR_OPERATION_DENIED"},
        // No answer to a request that went out, or may have: what it asked may have happened.
        {FIDO_ERR_TX, typeid(Fido::NoAnswerException), "FIDO_ERR_TX"},
        {-2, typeid(Fido::NoAnswerException), "FIDO_ERR_RX"},
        {FIDO_ERR_RX_NOT_CBOR, typeid(Fido::NoAnswerException), "FIDO_ERR_RX_NOT_CBOR"},
        {FIDO_ERR_RX_INVALID_CBOR, typeid(Fido::NoAnswerException), "FIDO_ERR_RX_INVALID_CBOR"},
        {FIDO_ERR_INTERNAL, typeid(Fido::NoAnswerException), "FIDO_ERR_INTERNAL"},
        // The key's own refusal of a request it read.
        {FIDO_ERR_INVALID_CBOR, typeid(Fido::KeyRefusalException), "FIDO_ERR_INVALID_CBOR"},
        {0x7E, typeid(Fido::KeyRefusalException), "FIDO_ERR_UNKNOWN"},
        // libfido2's own failures, which no key answered, stay in the base class.
        {FIDO_ERR_INVALID_ARGUMENT, typeid(Fido::Exception), "FIDO_ERR_INVALID_ARGUMENT"},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.code);
        const Thrown t = mapped("fido_credman_get_dev_rk", c.code);
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.what, std::string("fido_credman_get_dev_rk: ") + c.name);
    }
}

TEST(ExceptionMapping, AKeysRefusalKeepsItsStatus) {
    for (const int code : {0x01, FIDO_ERR_OPERATION_DENIED, 0x3E, 0xFF}) {
        SCOPED_TRACE(code);
        try {
            Fido::throwError("fido_dev_toggle_always_uv", code);
        } catch (const Fido::KeyRefusalException& e) {
            EXPECT_EQ(e.status(), code);
        }
    }
}

TEST(ExceptionMapping, HidTextsCarryTheFixedPrefix) {
    EXPECT_STREQ(Fido::StatusWordException(std::uint16_t{0x6A82}).what(), "hidapi error: 27266");
    EXPECT_STREQ(Fido::StatusWordException(std::uint16_t{0}).what(), "hidapi error: 0");
    EXPECT_STREQ(Fido::StatusWordException(std::uint16_t{0xFFFF}).what(), "hidapi error: 65535");
    EXPECT_STREQ(Fido::HidException("Transmit error").what(), "hidapi error: Transmit error");
}

// A refusal keeps the word the key answered, and is not taken for a failure
// of the channel: the key did answer.
TEST(ExceptionMapping, RefusalCarriesItsStatusWordAndIsNoChannelFailure) {
    const Fido::StatusWordException refused(std::uint16_t{0x6A82});
    EXPECT_EQ(refused.statusWord(), 0x6A82u);
    const Fido::Exception& asBase = refused;
    EXPECT_EQ(dynamic_cast<const Fido::HidException*>(&asBase), nullptr);
}

TEST(ExceptionMapping, CopyOwnsItsMessage) {
    Fido::Exception copy("x", "y");
    {
        const Fido::PinBlockedException original("fido_dev_get_retry_count", "FIDO_ERR_PIN_BLOCKED");
        copy = original;
    }
    EXPECT_STREQ(copy.what(), "fido_dev_get_retry_count: FIDO_ERR_PIN_BLOCKED");
}

}  // namespace
