// The password of an encrypted database comes from the environment
// (MORVIK_DB_PASSWORD), never from the command line, where other users of
// the machine could read it.
#pragma once

#include <cstdlib>

#include "jet/database.h"

namespace morvik::jettool {

inline jet::OpenOptions openOptions()
{
    const char* password = std::getenv("MORVIK_DB_PASSWORD");
    return jet::OpenOptions{password ? password : ""};
}

}  // namespace morvik::jettool
