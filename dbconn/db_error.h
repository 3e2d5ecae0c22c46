#pragma once

#include <stdexcept>
#include <string>

namespace morvik {

// Any failure of the record access layer; the message says what went wrong.
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace morvik
