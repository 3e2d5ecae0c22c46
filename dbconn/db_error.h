#pragma once

#include <stdexcept>
#include <string>

namespace morvik {

// Any failure of the record access layer; the message says what went wrong.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message) : std::runtime_error(message) {}
};

// An encrypted Access file refused for its password: none was given
// (`Jet OLEDB:Database Password`), or the one given is not the file's.
// The open flow asks the user then, and again after a wrong one.
class DbPasswordError : public DbError {
public:
    DbPasswordError(const std::string& message, bool wrongPassword) : DbError(message), wrong_(wrongPassword) {}
    bool wrongPassword() const { return wrong_; }

private:
    bool wrong_;
};

}  // namespace morvik
