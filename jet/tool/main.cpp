// jettool: a maintainer's view into Jet 4 files through our own engine.
#include <algorithm>
#include <iostream>

#include "commands.h"
#include "jet/error.h"

namespace morvik::jettool {

// The order here is the order usage prints; argumentCount counts positional arguments only, and
// only compact and create set takesOptions.
const std::vector<Command>& commands()
{
    static const std::vector<Command> all = {
        {"tables", "FILE", 1, runTables},
        {"schema", "FILE TABLE", 2, runSchema},
        {"dump", "FILE TABLE", 2, runDump},
        {"indexes", "FILE TABLE", 2, runIndexes},
        {"props", "FILE OBJECT", 2, runProps},
        {"check", "FILE", 1, runCheck},
        {"walk", "FILE TABLE INDEX", 3, runWalk},
        {"compact", "[--decrypt] SRC DST", 2, runCompact, true},
        {"create", "[--format=mdb|accdb] [--version=2007|2010|2016] FILE", 1, runCreate, true},
        {"insert", "FILE TABLE JSON", 3, runInsert},
        {"set", "FILE TABLE ROW JSON", 4, runSet},
        {"delete", "FILE TABLE ROW", 3, runDelete},
        {"demo", "FILE", 1, runDemo},
    };
    return all;
}

}  // namespace morvik::jettool

namespace {

int usage()
{
    std::cerr << "usage:\n";
    for (const auto& command : morvik::jettool::commands())
        std::cerr << "  jettool " << command.name << " " << command.usage << "\n";
    std::cerr << "An encrypted database's password is read from the environment variable MORVIK_DB_PASSWORD\n"
                 "(never from the command line).\n";
    // Exit status 2 marks a usage error, 1 a command that threw.
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace morvik;
    if (argc < 2)
        return usage();
    std::string name = argv[1];
    for (const auto& command : jettool::commands()) {
        if (name != command.name)
            continue;
        jettool::Arguments arguments(argv + 2, argv + argc);
        const auto isOption = [](const std::string& argument) { return argument.starts_with("--"); };
        // For commands without takesOptions, an argument starting with "--" counts as positional,
        // so it only passes if the count still matches.
        const size_t options =
            command.takesOptions ? size_t(std::count_if(arguments.begin(), arguments.end(), isOption)) : 0;
        // E.g. "compact --decrypt a.mdb b.mdb" has 3 arguments, 1 of them an option, leaving the 2
        // that compact takes.
        if (arguments.size() - options != command.argumentCount)
            return usage();
        // Messages name the file, whichever place it takes among the options.
        if (options)
            std::stable_partition(arguments.begin(), arguments.end(), [&](const std::string& a) { return !isOption(a); });
        try {
            return command.run(arguments, std::cout);
        } catch (const jet::Error& error) {
            // Flushing stdout first keeps the output already printed ahead of the error line when
            // both streams go to the same place.
            std::cout.flush();
            // Every command takes at least one positional argument, so arguments[0] exists here
            // and names the file.
            std::cerr << "jettool: " << arguments[0] << ": " << error.what() << "\n";
            return 1;
        } catch (const std::exception& error) {
            std::cout.flush();
            std::cerr << "jettool: " << arguments[0] << ": " << error.what() << "\n";
            return 1;
        }
    }
    // Reached only when no command name matched.
    std::cerr << "jettool: unknown command " << name << "\n";
    return usage();
}
