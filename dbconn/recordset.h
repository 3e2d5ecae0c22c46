#pragma once

#include "object_state.h"

namespace morvik {

// A result set: a table's records, a statement's result or a schema rowset.
class Recordset {
public:
    Recordset() = default;
    virtual ~Recordset() = default;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    ObjectState State() const { return state_; }
    void Close() { state_ = adStateClosed; }

protected:
    ObjectState state_ = adStateClosed;
};

}  // namespace morvik
