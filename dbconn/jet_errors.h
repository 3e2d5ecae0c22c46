#pragma once

#include "db_error.h"
#include "jet/error.h"

#include <utility>

namespace morvik {

// The layer's error for an engine error.
[[noreturn]] inline void throwDbError(const jet::Error& error)
{
    if (error.kind() == jet::ErrorKind::PasswordRequired || error.kind() == jet::ErrorKind::WrongPassword)
        throw DbPasswordError(error.what(), error.kind() == jet::ErrorKind::WrongPassword);
    throw DbError(error.what());
}

// Runs an engine call, turning the engine's errors into the layer's.
template <typename Call>
auto translateJetErrors(Call&& call) -> decltype(call())
{
    try {
        return std::forward<Call>(call)();
    } catch (const jet::Error& error) {
        throwDbError(error);
    }
}

}  // namespace morvik
