// A key of the supported vendor that cannot be opened is left out of the list
// and named on standard error; nothing else is.
#include <string>
#include <vector>

#include "fido/UnopenedKey.h"
#include "tests/fido/SimKeys.h"

namespace {

using fidotest::key;
using fidotest::SimKeys;
using nlohmann::json;
using Result = platform::NodeAccess::Result;

TEST(UnopenedKeyNotice, NamesNodeProductReasonAndRemedy) {
    struct Case {
        const char* what;
        std::string path;
        std::string product;
        platform::NodeAccess access;
        int openResult;
        const char* line;
    };
    const Case cases[] = {
        {"no permission",
         "/dev/hidraw3",
         "KelvoroMFA Key",
         {Result::Denied, "Permission denied"},
         FIDO_ERR_INTERNAL,
         "kelvoro-credman: KelvoroMFA key /dev/hidraw3 (KelvoroMFA Key) not listed: Permission denied; give this "
         "user read and write access to /dev/hidraw3, see TROUBLESHOOTING in kelvoro-credman(1)"},
        {"node gone, no product name",
         "/dev/hidraw0",
         "",
         {Result::Failed, "No such file or directory"},
         FIDO_ERR_INTERNAL,
         "kelvoro-credman: KelvoroMFA key /dev/hidraw0 not listed: No such file or directory; plug the key in "
         "again, see TROUBLESHOOTING in kelvoro-credman(1)"},
        {"node opens, key silent",
         "/dev/hidraw1",
         "Nano",
         {},
         FIDO_ERR_RX,
         "kelvoro-credman: KelvoroMFA key /dev/hidraw1 (Nano) not listed: it did not answer libfido2 (FIDO_ERR_RX); "
         "plug the key in again, see TROUBLESHOOTING in kelvoro-credman(1)"},
        // The key chose its name; a terminal must not obey it, nor may it
        // start a line of its own.
        {"controls in the name and the path",
         "/dev/hid\nraw2",
         "Key\x1b[2J\r\nkelvoro-credman: \xc2\x9b",
         {Result::Denied, "Permission denied"},
         FIDO_ERR_INTERNAL,
         "kelvoro-credman: KelvoroMFA key /dev/hid\\x0Araw2 (Key\\x1B[2J\\x0D\\x0Akelvoro-credman: \\xC2\\x9B) not "
         "listed: Permission denied; give this user read and write access to /dev/hid\\x0Araw2, see "
         "TROUBLESHOOTING in kelvoro-credman(1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fido::unopenedKeyNotice(c.path, c.product, c.access, c.openResult), c.line) << c.what;
    }
}

class UnopenedKey : public SimKeys {
protected:
    // Enumerates and returns what was written to standard error meanwhile.
    std::string enumerate(std::vector<Fido::Device>& devices) {
        testing::internal::CaptureStderr();
        devices = FidoProvider::enumDevices();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(UnopenedKey, OnlyTheSupportedVendorsKeyIsNamedAtEveryListing) {
    plug({key({{"serial", "00000001"}, {"product", "Denied"}, {"faults", {{"nodeDenied", true}}}}),
          key({{"serial", "00000002"},
               {"vendorId", "0x1050"},
               {"product", "Other"},
               {"faults", {{"nodeDenied", true}}}}),
          key({{"serial", "00000003"}, {"product", "Fine"}})});
    const std::string line =
        "kelvoro-credman: KelvoroMFA key sim:0 (Denied) not listed: Permission denied; give this user read and "
        "write access to sim:0, see TROUBLESHOOTING in kelvoro-credman(1)\n";

    for (int listing = 1; listing <= 2; ++listing) {
        SCOPED_TRACE(listing);
        std::vector<Fido::Device> devices;
        EXPECT_EQ(enumerate(devices), line);
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].serialNumber, 3u);
    }
    expectAllClosed();
}

TEST_F(UnopenedKey, KeysThatOpenOrThatAreNotFido2WriteNothing) {
    plug({key(), key({{"serial", "00000002"}, {"fido2", false}}), key({{"vendorId", "0x1050"}})});
    std::vector<Fido::Device> devices;
    EXPECT_EQ(enumerate(devices), "");
    EXPECT_EQ(devices.size(), 1u);
}

// A libfido2 that lists a node it cannot open (1.12 does not; it leaves such
// a node out) gets the entry's own product string and the system's reason.
TEST_F(UnopenedKey, ManifestEntryThatFailsToOpenIsNamedWithTheSystemsReason) {
    plug({key({{"faults", {{"nodeDenied", true}}}})});
    fido_dev_info_t* list = fido_dev_info_new(1);
    ASSERT_NE(list, nullptr);
    // An entry needs I/O functions; these are never called.
    const fido_dev_io_t io = {[](const char*) -> void* { return nullptr; }, [](void*) {},
                              [](void*, unsigned char*, size_t, int) { return -1; },
                              [](void*, const unsigned char*, size_t) { return -1; }};
    ASSERT_EQ(fido_dev_info_set(list, 0, "sim:0", "Kelvoro", "Key\x1b", &io, nullptr), FIDO_OK);
    testing::internal::CaptureStderr();
    Fido::reportUnopenedKey(fido_dev_info_ptr(list, 0), FIDO_ERR_INTERNAL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvoro-credman: KelvoroMFA key sim:0 (Key\\x1B) not listed: Permission denied; give this user read "
              "and write access to sim:0, see TROUBLESHOOTING in kelvoro-credman(1)\n");
    fido_dev_info_free(&list, 1);
}

// Once the user has been given access, the key is listed and the line is gone.
TEST_F(UnopenedKey, KeyGivenAccessIsListedWithoutLine) {
    json denied = key({{"faults", {{"nodeDenied", true}}}});
    plug({denied});
    std::vector<Fido::Device> devices;
    EXPECT_NE(enumerate(devices), "");
    EXPECT_TRUE(devices.empty());

    plug({key()});
    EXPECT_EQ(enumerate(devices), "");
    EXPECT_EQ(devices.size(), 1u);
}

}  // namespace
