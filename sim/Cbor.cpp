/*
 * Builds libcbor items from C++ values, turns them into bytes and reads them back. Each new item
 * passes through one check that throws on null and otherwise gives its reference to a smart
 * pointer, so an exception part-way releases what was already built. Reading goes the other way:
 * decode yields an owned tree, find returns borrowed pointers into it, and the typed readers copy
 * values out. A pointer from find is therefore good only while the decoded tree lives.
 */
#include "sim/Cbor.h"

#include <cstdlib>
#include <new>

namespace sim::cbor {

namespace {
Item owned(cbor_item_t* item) {
    if (item == nullptr) throw std::bad_alloc();
    return Item(item);
}

// The item's width decides how it is encoded, so the narrowest one that fits is chosen, as
// canonical CTAP2 CBOR requires: 255 takes the 8-bit form, 256 the 16-bit one.
Item unsignedItem(std::uint64_t value) {
    if (value <= 0xFF) return owned(cbor_build_uint8(static_cast<std::uint8_t>(value)));
    if (value <= 0xFFFF) return owned(cbor_build_uint16(static_cast<std::uint16_t>(value)));
    if (value <= 0xFFFFFFFFu) return owned(cbor_build_uint32(static_cast<std::uint32_t>(value)));
    return owned(cbor_build_uint64(value));
}
}  // namespace

Item integer(std::int64_t value) {
    if (value >= 0) return unsignedItem(static_cast<std::uint64_t>(value));
    // Adding 1 before negating keeps INT64_MIN from overflowing. For -7, n is 6.
    const std::uint64_t n = static_cast<std::uint64_t>(-(value + 1));  // encoded as -1 - n
    Item item = unsignedItem(n);
    cbor_mark_negint(item.get());
    return item;
}

Item bytes(const std::uint8_t* data, std::size_t length) {
    static const std::uint8_t none = 0;
    // An empty vector may have a null data pointer, so a valid address goes with length zero.
    return owned(cbor_build_bytestring(length ? data : &none, length));
}

Item text(std::string_view value) { return owned(cbor_build_stringn(value.empty() ? "" : value.data(), value.size())); }

Item boolean(bool value) { return owned(cbor_build_bool(value)); }

Item array(std::vector<Item> items) {
    Item result = owned(cbor_new_definite_array(items.size()));
    // The array takes its own reference to each pushed item, so the children survive when the
    // vector releases its references on return.
    for (auto& item : items)
        if (!cbor_array_push(result.get(), item.get())) throw std::bad_alloc();
    return result;
}

Map& Map::add(Item key, Item value) {
    pairs.emplace_back(std::move(key), std::move(value));
    return *this;
}

Item Map::build() {
    Item map = owned(cbor_new_definite_map(pairs.size()));
    for (auto& [key, value] : pairs)
        if (!cbor_map_add(map.get(), cbor_pair{key.get(), value.get()})) throw std::bad_alloc();
    // The pairs have moved into the map, which leaves the builder empty and ready for another one.
    pairs.clear();
    return map;
}

Bytes encode(const cbor_item_t* item) {
    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;
    const std::size_t length = cbor_serialize_alloc(item, &buffer, &capacity);
    // Zero is how libcbor reports a failed serialisation, since even the smallest item takes one
    // byte.
    if (length == 0) {
        free(buffer);
        throw std::bad_alloc();
    }
    Bytes out(buffer, buffer + length);
    free(buffer);
    return out;
}

Item decode(const std::uint8_t* data, std::size_t length) {
    if (length == 0) return nullptr;
    cbor_load_result result{};
    Item item(cbor_load(data, length, &result));
    // The length check refuses trailing bytes: 01 02 parses as the integer 1, but only one of two
    // bytes is read, so the result is null.
    if (!item || result.error.code != CBOR_ERR_NONE || result.read != length) return nullptr;
    return item;
}

std::optional<std::uint64_t> asUnsigned(const cbor_item_t* item) {
    if (item == nullptr || !cbor_isa_uint(item)) return std::nullopt;
    return cbor_get_int(item);
}

std::optional<std::int64_t> asInteger(const cbor_item_t* item) {
    if (item == nullptr) return std::nullopt;
    if (cbor_isa_uint(item)) {
        const std::uint64_t v = cbor_get_int(item);
        if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (cbor_isa_negint(item)) {
        const std::uint64_t n = cbor_get_int(item);
        if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        // A negative item stores n for the value -1 - n, so n = 6 gives -7 and n = INT64_MAX gives
        // INT64_MIN without overflow.
        return -1 - static_cast<std::int64_t>(n);
    }
    return std::nullopt;
}

std::optional<Bytes> asBytes(const cbor_item_t* item) {
    // An indefinite-length string is held as separate chunks, not one contiguous run, so it is
    // refused here and in asText.
    if (item == nullptr || !cbor_isa_bytestring(item) || !cbor_bytestring_is_definite(item)) return std::nullopt;
    const std::uint8_t* data = cbor_bytestring_handle(item);
    return Bytes(data, data + cbor_bytestring_length(item));
}

std::optional<std::string> asText(const cbor_item_t* item) {
    if (item == nullptr || !cbor_isa_string(item) || !cbor_string_is_definite(item)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(cbor_string_handle(item)), cbor_string_length(item));
}

const cbor_item_t* find(const cbor_item_t* map, std::int64_t key) {
    if (map == nullptr || !cbor_isa_map(map) || !cbor_map_is_definite(map)) return nullptr;
    const cbor_pair* pairs = cbor_map_handle(map);
    // With duplicate keys the first match wins. A key that is not an integer reads as none, which
    // never equals the wanted number, so mixed maps are simply searched past it.
    for (std::size_t i = 0; i < cbor_map_size(map); ++i)
        if (asInteger(pairs[i].key) == key) return pairs[i].value;
    return nullptr;
}

const cbor_item_t* find(const cbor_item_t* map, std::string_view key) {
    if (map == nullptr || !cbor_isa_map(map) || !cbor_map_is_definite(map)) return nullptr;
    const cbor_pair* pairs = cbor_map_handle(map);
    for (std::size_t i = 0; i < cbor_map_size(map); ++i) {
        const auto name = asText(pairs[i].key);
        if (name && *name == key) return pairs[i].value;
    }
    return nullptr;
}

}  // namespace sim::cbor
