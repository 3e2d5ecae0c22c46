// The subcommands of jettool. Each takes its arguments after the subcommand
// name, writes its result to out and returns the exit status; failures are
// thrown as jet::Error and reported by main.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace morvik::jettool {

using Arguments = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;  // the arguments, e.g. "FILE TABLE"
    size_t argumentCount;  // not counting options (--name=value), for commands that take them
    int (*run)(const Arguments& arguments, std::ostream& out);
    bool takesOptions = false;
};

int runTables(const Arguments& arguments, std::ostream& out);
int runSchema(const Arguments& arguments, std::ostream& out);
int runDump(const Arguments& arguments, std::ostream& out);
int runIndexes(const Arguments& arguments, std::ostream& out);
int runProps(const Arguments& arguments, std::ostream& out);
int runCheck(const Arguments& arguments, std::ostream& out);
int runWalk(const Arguments& arguments, std::ostream& out);
int runCompact(const Arguments& arguments, std::ostream& out);
int runCreate(const Arguments& arguments, std::ostream& out);
int runInsert(const Arguments& arguments, std::ostream& out);
int runSet(const Arguments& arguments, std::ostream& out);
int runDelete(const Arguments& arguments, std::ostream& out);
int runDemo(const Arguments& arguments, std::ostream& out);

// Every subcommand; add new ones here.
const std::vector<Command>& commands();

}  // namespace morvik::jettool
