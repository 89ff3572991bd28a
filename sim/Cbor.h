#pragma once
// Small RAII layer over libcbor for the simulated key: building answers and
// reading requests. Every builder returns an owned item; a failed allocation
// throws std::bad_alloc.
#include <cbor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim::cbor {

struct Release {
    void operator()(cbor_item_t* item) const { cbor_decref(&item); }
};
using Item = std::unique_ptr<cbor_item_t, Release>;
using Bytes = std::vector<std::uint8_t>;

Item integer(std::int64_t value);
Item bytes(const std::uint8_t* data, std::size_t length);
inline Item bytes(const Bytes& data) { return bytes(data.data(), data.size()); }
Item text(std::string_view value);
Item boolean(bool value);
Item array(std::vector<Item> items);

// A definite map whose pairs keep the order in which they were added (the
// caller adds them in canonical CTAP2 order).
class Map {
public:
    Map& add(Item key, Item value);
    Map& add(std::int64_t key, Item value) { return add(integer(key), std::move(value)); }
    Map& add(std::string_view key, Item value) { return add(text(key), std::move(value)); }
    Item build();

private:
    std::vector<std::pair<Item, Item>> pairs;
};

Bytes encode(const cbor_item_t* item);

// Decodes exactly one item filling the whole buffer; none when the bytes are
// not well-formed CBOR or carry trailing bytes.
Item decode(const std::uint8_t* data, std::size_t length);

// Readers; none when the item has another type.
std::optional<std::uint64_t> asUnsigned(const cbor_item_t* item);
std::optional<std::int64_t> asInteger(const cbor_item_t* item);
std::optional<Bytes> asBytes(const cbor_item_t* item);
std::optional<std::string> asText(const cbor_item_t* item);

// The value stored under an integer or text key of a definite map, or null.
const cbor_item_t* find(const cbor_item_t* map, std::int64_t key);
const cbor_item_t* find(const cbor_item_t* map, std::string_view key);

}  // namespace sim::cbor
