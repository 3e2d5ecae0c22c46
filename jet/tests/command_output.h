#pragma once

// Tests compare what the engine wrote with what independent readers
// (mdbtools) and our own jettool print; this runs one such command.
#include <string>

namespace morvik::jet::testing {

// What the shell command printed on standard output (add "2>&1" to the
// command to take standard error too). `status`, when given, receives the
// command's wait status as pclose reports it.
std::string commandOutput(const std::string& command, int* status = nullptr);

}  // namespace morvik::jet::testing
