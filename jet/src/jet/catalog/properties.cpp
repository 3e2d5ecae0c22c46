/*
 * Parses a Jet 4 property blob. After a four-byte signature come blocks, each made of a u32 length
 * that counts its six-byte header, a u16 type and the content. A name-list block sets the names
 * that later value blocks index into. Every other block becomes a PropertyMap: the nameless one
 * for the object and the named ones for columns. Values are decoded by column type in
 * decodePropertyValue.
 */
#include "jet/catalog/properties.h"

#include <cstring>

#include "jet/storage/byte_reader.h"
#include "jet/rows/column_type.h"
#include "jet/error.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/text_codec.h"
#include "jet/rows/value_decoder.h"

namespace morvik::jet {

namespace {

constexpr char kJet4Signature[4] = {'M', 'R', '2', '\0'};
constexpr uint16_t kNameListBlock = 0x80;

// A u16 byte length, then that many bytes of text; a 4-byte name read at offset 0 leaves position
// at 6.
std::string readName(const ByteReader& bytes, size_t& position)
{
    uint16_t length = bytes.u16(position);
    std::string name = decodeJetText(bytes.sub(position + 2, length));
    position += 2 + size_t(length);
    return name;
}

// Unknown type codes keep the raw bytes. A Yes/No value is true when its first byte is nonzero,
// whatever its width, so four-byte Yes/No properties also decode; empty data gives false.
Value decodePropertyValue(uint8_t dataType, const std::string& name, std::span<const uint8_t> data)
{
    if (!isKnownColumnType(dataType))
        return Bytes(data.begin(), data.end());
    ColumnType type = ColumnType(dataType);
    if (type == ColumnType::Binary && data.size() == 16 && equalsIgnoreCase(name, "GUID"))
        type = ColumnType::Guid;  // GUID properties are stored as binary
    if (type == ColumnType::Boolean)
        return !data.empty() && data[0] != 0;
    uint32_t size = fixedSizeOf(type);
    if (size != 0 && data.size() < size)
        throw Error(ErrorKind::Corrupt, "property " + name + " is too short for its type");
    return decodeFixedValue(type, data, 0);
}

PropertyMap readValueBlock(const ByteReader& block, uint16_t blockType, const std::vector<std::string>& names)
{
    PropertyMap map;
    map.blockType = blockType;
    size_t position = 0;
    if (block.size() == 0)
        return map;
    // This u32 covers itself, the u16 name length and the name, so entries start right after it. A
    // value of 6 means no name and marks the object's block.
    uint32_t nameBlockLength = block.u32(0);
    if (nameBlockLength < 4 || nameBlockLength > block.size())
        throw Error(ErrorKind::Corrupt, "a property block has a bad name length");
    if (nameBlockLength > 6) {
        size_t at = 4;
        map.name = readName(block, at);
    }
    position = nameBlockLength;
    while (position < block.size()) {
        // Entry layout: u16 total length, flags byte, type byte, u16 name index, u16 data size,
        // then the data from offset 8.
        uint16_t entryLength = block.u16(position);
        if (entryLength < 8)
            throw Error(ErrorKind::Corrupt, "a property entry is too short");
        ByteReader entry = block.reader(position, entryLength);
        Property property;
        property.flags = entry.u8(2);
        property.dataType = entry.u8(3);
        uint16_t nameIndex = entry.u16(4);
        uint16_t dataSize = entry.u16(6);
        // Indexes refer to the last name list read before this block, so a value block that comes
        // before any name list fails here.
        if (nameIndex >= names.size())
            throw Error(ErrorKind::Corrupt, "a property refers to a missing name");
        property.name = names[nameIndex];
        property.value = decodePropertyValue(property.dataType, property.name, entry.sub(8, dataSize));
        property.storedSize = dataSize;
        map.properties.push_back(std::move(property));
        position += entryLength;
    }
    return map;
}

}  // namespace

const Property* PropertyMap::find(std::string_view propertyName) const
{
    for (const auto& property : properties)
        if (equalsIgnoreCase(property.name, propertyName))
            return &property;
    return nullptr;
}

Value PropertyMap::value(std::string_view propertyName) const
{
    const Property* property = find(propertyName);
    return property ? property->value : Value{};
}

const PropertyMap& ObjectProperties::column(std::string_view columnName) const
{
    static const PropertyMap empty;
    for (const auto& map : columns)
        if (equalsIgnoreCase(map.name, columnName))
            return map;
    return empty;
}

ObjectProperties parseProperties(std::span<const uint8_t> blob)
{
    ObjectProperties result;
    if (blob.empty())
        return result;
    ByteReader bytes(blob, "property blob");
    if (std::memcmp(bytes.sub(0, 4).data(), kJet4Signature, 4) != 0)
        throw Error(ErrorKind::Corrupt, "the property blob does not start with the Jet 4 signature");
    std::vector<std::string> names;
    size_t position = 4;
    int valueBlocks = 0;
    // Stays -1 unless a nameless block appears. Only value blocks are counted, so name lists
    // between them do not shift the index.
    result.objectBlockIndex = -1;
    while (position < blob.size()) {
        uint32_t length = bytes.u32(position);
        uint16_t type = bytes.u16(position + 4);
        if (length < 6)
            throw Error(ErrorKind::Corrupt, "a property block is too short");
        ByteReader block = bytes.reader(position + 6, length - 6);
        if (type == kNameListBlock) {
            names.clear();
            size_t at = 0;
            while (at < block.size())
                names.push_back(readName(block, at));
            result.names = names;
        } else {
            PropertyMap map = readValueBlock(block, type, names);
            // When there are several nameless blocks, the last one becomes the object map and sets
            // the index.
            if (map.name.empty()) {
                result.object = std::move(map);
                result.objectBlockIndex = valueBlocks;
            } else {
                result.columns.push_back(std::move(map));
            }
            ++valueBlocks;
        }
        position += length;
    }
    return result;
}

}  // namespace morvik::jet
