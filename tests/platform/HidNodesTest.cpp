// Which HID devices the platform layer takes for FIDO devices, read from
// sysfs: the usage page as libfido2 reads it, and the node, vendor and name
// of each, over a sysfs tree made in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/HidNodes.h"
#include "tests/platform/CraftedDescriptors.h"

namespace {

namespace fs = std::filesystem;

std::string text(const crafted::Descriptor& d) { return std::string(d.begin(), d.end()); }

// The same descriptors the VM test gives to the kernel and to libfido2.
TEST(UsagePage, FidoExactlyWhereLibfido2SaysSo) {
    for (const crafted::Case& c : crafted::cases())
        EXPECT_EQ(platform::hidraw::usagePage(text(c.descriptor)) == 0xF1D0u, c.fido) << c.what;
}

TEST(UsagePage, LastPageCountsAndBadItemsRefuseTheDescriptor) {
    struct Case {
        const char* what;
        crafted::Descriptor descriptor;
        std::optional<std::uint32_t> page;
    };
    const Case cases[] = {
        {"one byte of data", {0x05, 0x01}, 0x01},
        {"two bytes, little-endian", {0x06, 0xD0, 0xF1}, 0xF1D0},
        {"no data", {0x06, 0xD0, 0xF1, 0x04}, 0},
        {"none", {0x09, 0x01, 0xA1, 0x01, 0xC0}, std::nullopt},
        {"last of three", {0x05, 0x01, 0x06, 0xD0, 0xF1, 0x05, 0x0C}, 0x0C},
        // Tag 15 of every type and size, not only the long item 0xFE.
        {"item of tag 15, main", {0x06, 0xD0, 0xF1, 0xF0}, std::nullopt},
        {"item of tag 15, local, one byte", {0x06, 0xD0, 0xF1, 0xF9, 0x00}, std::nullopt},
        {"long item before the page", {0xFE, 0x00, 0x00, 0x06, 0xD0, 0xF1}, std::nullopt},
        {"Usage Page cut short", {0x06, 0xD0}, std::nullopt},
        {"reserved type, tag 0", {0x0C, 0x06, 0xD0, 0xF1}, 0xF1D0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::hidraw::usagePage(text(c.descriptor)), c.page) << c.what;
}

// A sysfs tree as the kernel lays it out: /class/hidraw/hidrawN/device links
// to the HID device, whose parent is the USB interface and grandparent the
// USB device with its product string.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kelvoro-sysfs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "class" / "hidraw");
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }

    // Adds hidrawN; `product` empty: no product file (a device not on USB).
    void add(const std::string& node, const std::string& uevent, const crafted::Descriptor& descriptor,
             const std::string& product) {
        const fs::path usb = root / "devices" / ("usb-" + node);
        const fs::path hid = usb / "1-1:1.0" / ("0003:1209:0001." + node);
        fs::create_directories(hid);
        write(hid / "uevent", uevent);
        write(hid / "report_descriptor", text(descriptor));
        if (!product.empty()) write(usb / "product", product);
        fs::create_directories(root / "class" / "hidraw" / node);
        fs::create_directory_symlink(hid, root / "class" / "hidraw" / node / "device");
    }

    fs::path root;
};

TEST_F(FakeSysfs, ReadsNodeVendorAndNameOfEachFidoDevice) {
    add("hidraw2", "DRIVER=hid-generic\nHID_ID=0003:00001209:0000BEEF\nHID_NAME=Kelvoro HID name\n", crafted::fido(),
        "KelvoroMFA Key\n");
    // No USB product string: the HID name is the product.
    add("hidraw0", "HID_NAME=Other Key\nHID_ID=0005:00001050:00000407\n", crafted::fido(), "");
    // Not FIDO by libfido2's reading.
    add("hidraw1", "HID_ID=0003:00001209:00000001\n", crafted::join(crafted::fido(), {0x05, 0x01}), "Mouse");
    // No HID_ID: left out.
    add("hidraw3", "HID_NAME=Broken\n", crafted::fido(), "Broken");
    add("hidraw4", "HID_ID=0003\nHID_NAME=Short\n", crafted::fido(), "Short");
    // A device without a report descriptor file.
    fs::create_directories(root / "class" / "hidraw" / "hidraw5");

    const std::vector<platform::FidoNode> nodes = platform::hidraw::fidoNodesIn(root);

    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].path, "/dev/hidraw0");
    EXPECT_EQ(nodes[0].vendorId, 0x1050u);
    EXPECT_EQ(nodes[0].productId, std::optional<std::uint16_t>(0x0407));
    EXPECT_EQ(nodes[0].product, "Other Key");
    EXPECT_EQ(nodes[1].path, "/dev/hidraw2");
    EXPECT_EQ(nodes[1].vendorId, 0x1209u);
    EXPECT_EQ(nodes[1].productId, std::optional<std::uint16_t>(0xBEEF));
    EXPECT_EQ(nodes[1].product, "KelvoroMFA Key");
}

// HID_ID without its product field still gives the node and its vendor.
TEST_F(FakeSysfs, NoProductIdWhereHidIdEndsAfterTheVendor) {
    add("hidraw0", "HID_ID=0003:00001209\n", crafted::fido(), "Key");
    add("hidraw1", "HID_ID=0003:00001209:\n", crafted::fido(), "Key");
    const std::vector<platform::FidoNode> nodes = platform::hidraw::fidoNodesIn(root);
    ASSERT_EQ(nodes.size(), 2u);
    for (const platform::FidoNode& node : nodes) {
        EXPECT_EQ(node.vendorId, 0x1209u) << node.path;
        EXPECT_EQ(node.productId, std::nullopt) << node.path;
    }
}

TEST_F(FakeSysfs, NoHidrawClassGivesNoNodes) {
    EXPECT_TRUE(platform::hidraw::fidoNodesIn(root / "nowhere").empty());
    EXPECT_TRUE(platform::hidraw::fidoNodesIn(root).empty());
}

}  // namespace
