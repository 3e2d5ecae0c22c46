// The results of a table's calculated columns for one row, from their
// expressions ("Expression" property, in Access's expression syntax),
// evaluated by SQLite through the Jet dialect (dialect.h) and the Jet
// functions (jet_functions.h) over the row's values, then stored as the
// column's result type (calculated_value.h).
//
// An expression the translation or SQLite cannot take (a function the
// engine does not have, say) makes the whole table one the engine does not
// write: unsupportedReason() says why.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jet/catalog/properties.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

class CalculatedColumns {
public:
    CalculatedColumns(const TableDefinition& table, const ObjectProperties& properties);
    ~CalculatedColumns();
    CalculatedColumns(const CalculatedColumns&) = delete;
    CalculatedColumns& operator=(const CalculatedColumns&) = delete;

    bool empty() const { return expressions_.empty(); }
    // Empty when every expression can be evaluated.
    const std::string& unsupportedReason() const { return unsupportedReason_; }

    // Fills in the calculated columns of a row whose other values are given
    // (by column position), each as its result type. Throws Error
    // (Unsupported) when a result does not fit its type.
    void evaluate(std::vector<Value>& row) const;

private:
    struct Expression {
        size_t column;
        std::string text;
        void* statement = nullptr;  // sqlite3_stmt
    };
    struct Connection;

    const TableDefinition& table_;
    std::vector<Expression> expressions_;
    std::string unsupportedReason_;
    std::unique_ptr<Connection> connection_;
};

// Why a table's calculated columns keep the engine from writing it; empty
// when it has none or the engine evaluates them all.
std::string calculatedColumnsUnsupportedReason(const TableDefinition& table, const ObjectProperties& properties);

}  // namespace morvik::jet
