#pragma once

#include "db_error.h"
#include "jet/error.h"

#include <utility>

namespace morvik {

// Runs an engine call, turning the engine's errors into the layer's.
template <typename Call>
auto translateJetErrors(Call&& call) -> decltype(call())
{
    try {
        return std::forward<Call>(call)();
    } catch (const jet::Error& error) {
        throw DbError(error.what());
    }
}

}  // namespace morvik
