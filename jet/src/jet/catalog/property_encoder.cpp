/*
 * Serializes ObjectProperties into the blob layout that parseProperties reads: the signature, one
 * name-list block, then one value block per map. encodeProperties first places the maps and
 * encodes each value block, which appends any new names to a working copy of the list. Only then
 * does it write the name list, so the list covers every index used. setProperty and
 * propertyTypeFor prepare maps beforehand, and the storedSize carried over from parsing lets
 * valueBytes keep a value's old width.
 */
#include "jet/catalog/property_encoder.h"

#include <algorithm>
#include <string>

#include "jet/rows/column_type.h"
#include "jet/error.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/text_encoder.h"

namespace morvik::jet {

namespace {

constexpr uint8_t kSignature[4] = {'M', 'R', '2', '\0'};
constexpr uint16_t kNameListBlock = 0x80;
constexpr uint16_t kObjectBlock = 0x00;
constexpr uint16_t kColumnBlock = 0x01;

void putU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Little-endian: 0x00000106 appends 06 01 00 00.
void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

template <typename T>
void putRaw(std::vector<uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// Names in blobs are UCS-2 without the compressed form.
std::vector<uint8_t> nameBytes(std::string_view name)
{
    return encodeJetText(utf8ToUtf16(name, "a property name"), false);
}

std::vector<uint8_t> valueBytes(const Property& property)
{
    std::vector<uint8_t> out;
    const Value& value = property.value;
    auto refuse = [&]() -> std::vector<uint8_t> {
        throw Error(ErrorKind::Unsupported, "property " + property.name + " cannot hold the value " +
                                                value.toText() + " as type " + columnTypeName(property.dataType));
    };
    if (value.is<bool>()) {
        out.push_back(value.as<bool>() ? 0x01 : 0x00);
    } else if (value.is<uint8_t>()) {
        out.push_back(value.as<uint8_t>());
    } else if (value.is<int16_t>()) {
        putRaw(out, value.as<int16_t>());
    } else if (value.is<int32_t>()) {
        putRaw(out, value.as<int32_t>());
    } else if (value.is<float>()) {
        putRaw(out, value.as<float>());
    } else if (value.is<double>()) {
        putRaw(out, value.as<double>());
    } else if (value.is<Currency>()) {
        putRaw(out, value.as<Currency>().units);
    } else if (value.is<DateTime>()) {
        putRaw(out, value.as<DateTime>().days);
    } else if (value.is<Guid>()) {
        const auto& bytes = value.as<Guid>().bytes;
        out.assign(bytes.begin(), bytes.end());
    } else if (value.is<Decimal>()) {
        const Decimal& decimal = value.as<Decimal>();
        out.push_back(decimal.negative ? 0x80 : 0x00);
        // A Decimal takes 17 bytes: a sign byte (0x80 when negative), then the unscaled value as
        // four 32-bit words, most significant word first, each little-endian.
        for (int word = 3; word >= 0; --word)
            putU32(out, uint32_t(decimal.unscaled >> (32 * word)));
    } else if (value.is<std::string>()) {
        // Strings are the only values checked against dataType, and only Text or Memo is accepted.
        if (property.dataType != uint8_t(ColumnType::Text) && property.dataType != uint8_t(ColumnType::Memo))
            return refuse();
        out = encodeJetText(utf8ToUtf16(value.as<std::string>(), property.name), false);
    } else if (value.is<Bytes>()) {
        out = value.as<Bytes>();
    } else if (!value.isNull()) {
        return refuse();
    }
    // Access writes some Yes/No, Byte and Integer properties in four bytes.
    bool widened = value.is<bool>() || value.is<uint8_t>() || value.is<int16_t>();
    // With storedSize 4, true becomes 01 00 00 00, and on a little-endian host the Integer -2
    // becomes FE FF FF FF, the sign filled with 0xff. A new property's storedSize of 0 keeps the
    // natural width.
    if (widened && property.storedSize > out.size() && property.storedSize <= 4)
        out.resize(property.storedSize, value.is<int16_t>() && value.as<int16_t>() < 0 ? 0xff : 0x00);
    // The entry's u16 length includes its 8-byte header, so the data is capped at 65527 bytes.
    if (out.size() > 0xffff - 8)
        throw Error(ErrorKind::Unsupported, "property " + property.name + " is too long");
    return out;
}

size_t nameIndex(std::vector<std::string>& names, const std::string& name)
{
    // Matches case exactly, unlike the case-insensitive lookups; an unlisted name is appended and
    // takes the next index.
    auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end())
        return size_t(found - names.begin());
    names.push_back(name);
    return names.size() - 1;
}

void appendBlock(std::vector<uint8_t>& out, uint16_t type, const std::vector<uint8_t>& content)
{
    // The length counts the six header bytes, matching the parser's length - 6.
    putU32(out, uint32_t(content.size() + 6));
    putU16(out, type);
    out.insert(out.end(), content.begin(), content.end());
}

std::vector<uint8_t> valueBlock(const PropertyMap& map, std::vector<std::string>& names)
{
    std::vector<uint8_t> block;
    std::vector<uint8_t> mapName = nameBytes(map.name);
    // The header length covers itself, the u16 name length and the UCS-2 name: 6 for the object's
    // empty name, 10 for a column named ID.
    putU32(block, uint32_t(4 + 2 + mapName.size()));
    putU16(block, uint32_t(mapName.size()));
    block.insert(block.end(), mapName.begin(), mapName.end());
    for (const Property& property : map.properties) {
        std::vector<uint8_t> data = valueBytes(property);
        putU16(block, uint32_t(8 + data.size()));
        block.push_back(property.flags);
        block.push_back(property.dataType);
        putU16(block, uint32_t(nameIndex(names, property.name)));
        putU16(block, uint32_t(data.size()));
        block.insert(block.end(), data.begin(), data.end());
    }
    return block;
}

}  // namespace

std::vector<uint8_t> encodeProperties(const ObjectProperties& properties)
{
    bool any = !properties.object.properties.empty() || !properties.names.empty();
    for (const auto& column : properties.columns)
        any = any || !column.properties.empty();
    if (!any)
        return {};

    // The object's block stays where it was read; new maps put it first, even
    // when it is empty, as Access writes it. A blob read without one gets one
    // only for new object properties.
    std::vector<const PropertyMap*> maps;
    for (const auto& column : properties.columns) {
        // A nameless column map would read back as the object's block, so it is refused.
        if (column.name.empty())
            throw Error(ErrorKind::Unsupported, "a column's property map has no column name");
        maps.push_back(&column);
    }
    // Columns A and B with objectBlockIndex 1 give A, object, B. An index of 5 clamps to the end.
    // An index of -1 leaves the object block out when there are no object properties and puts it
    // first when there are.
    int objectAt = properties.objectBlockIndex;
    if (objectAt < 0 && !properties.object.properties.empty())
        objectAt = 0;
    if (objectAt >= 0)
        maps.insert(maps.begin() + long(std::min(size_t(objectAt), maps.size())), &properties.object);

    // Starting from the stored list keeps existing indexes valid. valueBlock appends new names,
    // which is why all blocks are built before the name list is written.
    std::vector<std::string> names = properties.names;
    std::vector<std::vector<uint8_t>> blocks;
    for (const PropertyMap* map : maps)
        blocks.push_back(valueBlock(*map, names));

    std::vector<uint8_t> nameList;
    for (const auto& name : names) {
        std::vector<uint8_t> bytes = nameBytes(name);
        putU16(nameList, uint32_t(bytes.size()));
        nameList.insert(nameList.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
    appendBlock(out, kNameListBlock, nameList);
    for (size_t i = 0; i < maps.size(); ++i) {
        uint16_t type = maps[i] == &properties.object ? kObjectBlock : kColumnBlock;
        // A blockType kept from parsing wins when nonzero; otherwise the object takes type 0 and
        // columns take type 1.
        appendBlock(out, maps[i]->blockType ? maps[i]->blockType : type, blocks[i]);
    }
    return out;
}

uint8_t propertyTypeFor(const Value& value)
{
    const auto& storage = value.storage();
    // Keyed on the variant's storage index; index 0 and indexes past 11 give Binary.
    switch (storage.index()) {
    case 1: return uint8_t(ColumnType::Boolean);
    case 2: return uint8_t(ColumnType::Byte);
    case 3: return uint8_t(ColumnType::Integer);
    case 4: return uint8_t(ColumnType::Long);
    case 5: return uint8_t(ColumnType::Single);
    case 6: return uint8_t(ColumnType::Double);
    case 7: return uint8_t(ColumnType::Currency);
    case 8: return uint8_t(ColumnType::DateTime);
    case 9: return uint8_t(ColumnType::Numeric);
    case 10: return uint8_t(ColumnType::Binary);  // GUID properties are stored as binary
    case 11: return uint8_t(ColumnType::Text);
    default: return uint8_t(ColumnType::Binary);
    }
}

void setProperty(PropertyMap& map, std::string_view name, const Value& value)
{
    // Lookup ignores case, so setting caption updates Caption in place and keeps its stored name,
    // flags and storedSize.
    auto found = std::find_if(map.properties.begin(), map.properties.end(),
                              [&](const Property& p) { return equalsIgnoreCase(p.name, name); });
    // Removing an absent property does nothing.
    if (value.isNull()) {
        if (found != map.properties.end())
            map.properties.erase(found);
        return;
    }
    if (found == map.properties.end()) {
        // A new property starts with flags 0 and storedSize 0.
        map.properties.push_back(Property{std::string(name), 0, 0, Value{}});
        found = map.properties.end() - 1;
    }
    found->dataType = propertyTypeFor(value);
    found->value = value;
}

}  // namespace morvik::jet
