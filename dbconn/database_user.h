#pragma once

#include <QString>

namespace morvik {

// Someone who has a database open, as its lock file names them.
struct DatabaseUser {
    QString computer;
    QString user;
    bool operator==(const DatabaseUser&) const = default;
};

}  // namespace morvik
