// Object properties (the LvProp blob of a catalog row): named, typed values
// for the object itself and for each of its columns, such as DefaultValue,
// Description, Caption, Format, Required, AllowZeroLength, DecimalPlaces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jet/value.h"

namespace morvik::jet {

struct Property {
    std::string name;
    uint8_t dataType = 0;  // a column type code
    uint8_t flags = 0;
    Value value;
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

    // The map of a column (case-insensitive); an empty map when absent.
    const PropertyMap& column(std::string_view columnName) const;
};

// An empty blob gives empty maps. Throws Corrupt for a blob that is not a
// Jet 4 property blob or whose blocks run past its end.
ObjectProperties parseProperties(std::span<const uint8_t> blob);

}  // namespace morvik::jet
