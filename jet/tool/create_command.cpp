// jettool create [--format=mdb|accdb] [--version=2007|2010|2016] FILE: a new,
// empty database made by the engine (create_database.h). FILE must not exist.
// Without --format, a FILE ending in .accdb is an ACE file, any other Jet 4.
// An .accdb is made as Access 2016 makes it unless --version says otherwise;
// --version applies to .accdb files only.
#include <map>
#include <optional>

#include "commands.h"
#include "jet/error.h"
#include "jet/schema/create_database.h"

namespace morvik::jettool {

namespace {

// Without --format, the file's extension says which.
const jet::FileFormat& newFileFormat(const std::string& file, const Arguments& arguments)
{
    std::string format = file.ends_with(".accdb") ? "accdb" : "mdb";
    std::optional<std::string> version;
    for (const std::string& argument : arguments) {
        if (argument.starts_with("--format="))
            format = argument.substr(9);
        else if (argument.starts_with("--version="))
            version = argument.substr(10);
        else if (argument.starts_with("--"))
            throw jet::Error(jet::ErrorKind::Unsupported, "unknown option " + argument +
                                                              " (create takes --format and --version)");
    }
    static const std::map<std::string, const jet::FileFormat*> aceVersions = {
        {"2007", &jet::kAce2007Format}, {"2010", &jet::kAce2010Format}, {"2016", &jet::kAce2016Format}};
    if (format == "mdb") {
        if (version)
            throw jet::Error(jet::ErrorKind::Unsupported,
                             "--version=" + *version + " applies to --format=accdb; an .mdb is always Jet 4");
        return jet::kJet4Format;
    }
    if (format != "accdb")
        throw jet::Error(jet::ErrorKind::Unsupported, "unknown format \"" + format + "\" (mdb or accdb)");
    if (!version)
        return jet::kAce2016Format;
    auto found = aceVersions.find(*version);
    if (found == aceVersions.end())
        throw jet::Error(jet::ErrorKind::Unsupported,
                         "unknown Access version \"" + *version + "\" (2007, 2010 or 2016)");
    return *found->second;
}

}  // namespace

int runCreate(const Arguments& arguments, std::ostream& out)
{
    const std::string& file = arguments[0];
    jet::createDatabase(file, newFileFormat(file, Arguments(arguments.begin() + 1, arguments.end())));
    out << file << "\n";
    return 0;
}

}  // namespace morvik::jettool
