// Object properties back into an LvProp blob (`MR2`): the inverse of
// properties.h. A blob holds one list of property names, then a block for the
// object itself and one block per column, each entry naming its property by
// its place in that list.
//
//   ObjectProperties props = parseProperties(blob);
//   setProperty(props.columns[0], "DefaultValue", std::string("0"));
//   Bytes stored = encodeProperties(props);
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "jet/catalog/properties.h"

namespace morvik::jet {

// The blob for these maps; an object without any property or name gives an empty blob.
// The stored name list (ObjectProperties::names) is kept, new names follow
// it in the order of their first use; blocks and entries keep their order. Throws Unsupported for a value its data type cannot hold.
std::vector<uint8_t> encodeProperties(const ObjectProperties& properties);

// The data type Access gives a property of this value: Text for strings,
// Yes/No for bool, Long, Integer, Byte, Double, Date/Time, Binary for bytes.
uint8_t propertyTypeFor(const Value& value);

// Adds the property, or replaces the value (and type) of the one with this
// name (any case); a null value removes it.
void setProperty(PropertyMap& map, std::string_view name, const Value& value);

}  // namespace morvik::jet
