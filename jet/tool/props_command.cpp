// jettool props FILE OBJECT: the object's property maps, one JSON object per
// map: "map" is null for the object itself, else the column name; then the
// properties by name.
#include "commands.h"
#include "open_options.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/catalog/table_definition.h"
#include "json_writer.h"

namespace morvik::jettool {

namespace {

void printMap(const jet::PropertyMap& map, bool isObject, std::ostream& out)
{
    JsonObject json;
    json.add("map", isObject ? "null" : jsonString(map.name));
    for (const auto& property : map.properties)
        json.add(property.name, jsonValue(property.value));
    out << json.str() << '\n';
}

}  // namespace

int runProps(const Arguments& arguments, std::ostream& out)
{
    auto db = jet::Database::open(arguments[0], openOptions());
    for (const auto& object : db->catalog().objects()) {
        if (!jet::equalsIgnoreCase(object.name, arguments[1]))
            continue;
        jet::ObjectProperties properties = db->properties(object);
        printMap(properties.object, true, out);
        for (const auto& map : properties.columns)
            printMap(map, false, out);
        return 0;
    }
    throw jet::Error(jet::ErrorKind::NotFound, "no object named " + arguments[1]);
}

}  // namespace morvik::jettool
