/*
 * Runs a shell command with popen and gathers its standard output in 4096-byte reads; if the pipe
 * cannot open, status gets -1 and the text is empty.
 */
#include "command_output.h"

#include <cstdio>

namespace morvik::jet::testing {

std::string commandOutput(const std::string& command, int* status)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return text;
    }
    char buffer[4096];
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    const int result = pclose(pipe);
    if (status)
        *status = result;
    return text;
}

}  // namespace morvik::jet::testing
