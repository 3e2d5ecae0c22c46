#include "jet/schema/new_database/database_properties.h"

#include "jet/catalog/property_encoder.h"

namespace morvik::jet {

namespace {

// "09.50" is the format of Access 2007 and every version since; Build and
// ProjVer are the values Access of each version writes in its new files
// (ProjVer numbers the VBA project format, which Access 2016 changed).
constexpr const char* kAccessFileVersion = "09.50";
constexpr int32_t kAccessBuild = 1150;
constexpr int16_t kProjectVersion2007 = 119;
constexpr int16_t kProjectVersion2016 = 140;
constexpr uint8_t kAce2016VersionByte = 5;

Property property(const char* name, const Value& value)
{
    Property added;
    added.name = name;
    added.dataType = propertyTypeFor(value);
    added.value = value;
    return added;
}

}  // namespace

Bytes newDatabaseProperties(const FileFormat& format)
{
    if (!format.features.complexColumns)
        return {};
    ObjectProperties properties;
    const int16_t projectVersion =
        format.versionByte >= kAce2016VersionByte ? kProjectVersion2016 : kProjectVersion2007;
    properties.object.properties = {property("AccessVersion", std::string(kAccessFileVersion)),
                                    property("Build", kAccessBuild), property("ProjVer", projectVersion)};
    return encodeProperties(properties);
}

}  // namespace morvik::jet
