// Object properties (the LvProp blob of a catalog row): named, typed values
// for the object itself and for each of its columns, such as DefaultValue,
// Description, Caption, Format, Required, AllowZeroLength, DecimalPlaces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jet/rows/value.h"

namespace morvik::jet {

struct Property {
    std::string name;
    uint8_t dataType = 0;  // a column type code
    uint8_t flags = 0;
    Value value;
    // Bytes the value took in the blob (0 for a new property): Access writes
    // some Yes/No, Byte and Integer properties in four bytes.
    uint16_t storedSize = 0;
};

struct PropertyMap {
    std::string name;  // empty for the object itself, else a column name
    uint16_t blockType = 0;
    std::vector<Property> properties;

    // Case-insensitive; nullptr when absent.
    const Property* find(std::string_view propertyName) const;
    // The value, or null when absent.
    Value value(std::string_view propertyName) const;
};

struct ObjectProperties {
    PropertyMap object;
    std::vector<PropertyMap> columns;
    // The blob's list of property names as stored; Access may list names no
    // entry uses. The encoder keeps this order and adds new names after it.
    std::vector<std::string> names;
    // Where the object's own block stood among the blocks that follow the
    // names (-1: the blob had none); Access does not always write it first.
    int objectBlockIndex = 0;

    // The map of a column (case-insensitive); an empty map when absent.
    const PropertyMap& column(std::string_view columnName) const;
};

// An empty blob gives empty maps. Throws Corrupt for a blob that is not a
// Jet 4 property blob or whose blocks run past its end.
ObjectProperties parseProperties(std::span<const uint8_t> blob);

}  // namespace morvik::jet
