/*
 * The base class's write methods all throw DbError, so a source that overrides none of them cannot
 * be written; MemoryRowSource reads from rows held in vectors.
 */
#include "row_source.h"

#include "db_error.h"

namespace morvik {

void RowSource::update(std::int64_t, const FieldChanges&)
{
    throw DbError("this result cannot be updated");
}

std::int64_t RowSource::insert(const FieldChanges&)
{
    throw DbError("records cannot be added to this result");
}

void RowSource::remove(std::int64_t)
{
    throw DbError("records cannot be deleted from this result");
}

DbValue MemoryRowSource::value(std::int64_t row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= int(fields_.size()))
        throw DbError("no such row or field");
    const auto& values = rows_[size_t(row)];
    // A short row reads as empty in its missing trailing fields.
    return size_t(field) < values.size() ? values[size_t(field)] : DbValue();
}

}  // namespace morvik
