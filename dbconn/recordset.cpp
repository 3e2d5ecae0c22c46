/*
 * Implements a client-side cursor over a RowSource: a keyset of source row indices that pass the
 * filter, a 0-based position into it, and a map of pending field values. While there is no filter
 * and no removed row, the keyset stays empty and positions map straight to source rows; inserting
 * or deleting can turn it into an explicit list. Moving, paging, refiltering and AddNew first
 * write any pending edit, so an edit applies to the record it was made on. Rows of a table or
 * statement can no longer be read once the connection's provider is gone.
 */
#include "recordset.h"

#include "connection.h"
#include "db_error.h"
#include "provider.h"

#include <algorithm>

namespace morvik {

namespace {
// What ADO reports for positions that are no record.
constexpr long adPosBOF = -2;
constexpr long adPosEOF = -3;
}  // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::Open(const QString& source, Connection& connection, CursorTypeEnum, LockTypeEnum lockType, long)
{
    if (State() == adStateOpen)
        throw DbError("the result set is already open");
    if (connection.State() != adStateOpen)
        throw DbError("the connection is closed");
    long affected = 0;
    std::unique_ptr<RowSource> rows = connection.provider().openSource(source, affected);
    recordsAffected_ = affected;
    if (!rows)
        return;
    // open() clears holdsRecords_ and the provider link, so they are set only after it returns.
    open(std::move(rows), lockType);
    holdsRecords_ = true;
    provider_ = connection.providerHandle();
    dependsOnProvider_ = true;
}

void Recordset::open(std::unique_ptr<RowSource> source, LockTypeEnum lockType)
{
    if (State() == adStateOpen)
        throw DbError("the result set is already open");
    source_ = std::move(source);
    lockType_ = lockType;
    holdsRecords_ = false;
    provider_.reset();
    dependsOnProvider_ = false;
    // Cleared before rebuildKeyset, so the new source starts unfiltered at position 0.
    filter_.clear();
    criteria_.reset();
    editMode_ = EditMode::none;
    pending_.clear();
    rebuildKeyset();
}

void Recordset::Close()
{
    requireOpen();
    source_.reset();
    keyset_.clear();
    criteria_.reset();
    pending_.clear();
    editMode_ = EditMode::none;
    position_ = 0;
}

void Recordset::requireOpen() const
{
    if (!source_)
        throw DbError("the result set is closed");
}

void Recordset::requireRows() const
{
    requireOpen();
    // The link is weak: once the connection drops its provider, the pointer expires and reads
    // through this source are refused.
    if (dependsOnProvider_ && provider_.expired())
        throw DbError("the connection of this result set has been closed");
}

const std::vector<FieldInfo>& Recordset::fieldInfos() const
{
    requireOpen();
    return source_->fields();
}

void Recordset::rebuildKeyset()
{
    keyset_.clear();
    position_ = 0;
    // With no filter and no removed row every source row passes, so no list is built and position
    // p is source row p.
    if (!criteria_ && !source_->hasRemovedRows()) {
        keysetIsIdentity_ = true;
        return;
    }
    keysetIsIdentity_ = false;
    const std::int64_t rows = source_->rowCount();
    for (std::int64_t row = 0; row < rows; ++row) {
        if (source_->isRemoved(row))
            continue;
        // The criteria pull values through the callback, so a row's fields are read only as the
        // criteria ask for them.
        const bool passes = !criteria_ || criteria_->matches([&](int field) { return source_->value(row, field); });
        if (passes)
            keyset_.push_back(row);
    }
}

std::int64_t Recordset::count() const
{
    requireRows();
    return keysetIsIdentity_ ? source_->rowCount() : std::int64_t(keyset_.size());
}

void Recordset::setFilter(const QString& criteria)
{
    requireRows();
    // This is written first because rebuildKeyset moves the position to 0, after which the pending
    // edit would go to another record.
    commitPendingEdit();
    if (criteria.trimmed().isEmpty()) {
        criteria_.reset();
        filter_.clear();
        rebuildKeyset();
        return;
    }
    std::vector<CriteriaField> fields;
    for (const FieldInfo& info : source_->fields())
        fields.push_back({info.name, info.type});
    Criteria parsed = Criteria::parse(criteria, fields);  // throws before anything changes
    criteria_ = std::move(parsed);
    filter_ = criteria;
    rebuildKeyset();
}

void Recordset::setPageSize(long size)
{
    if (size < 1)
        throw DbError("the page size must be at least 1");
    pageSize_ = size;
}

long Recordset::RecordCount() const
{
    requireOpen();
    return long(count());
}

long Recordset::PageCount() const
{
    const std::int64_t n = RecordCount();
    // Rounds up: 23 records with a page size of 10 give (23 + 9) / 10 = 3 pages, and 0 records
    // give 0 pages.
    return long((n + pageSize_ - 1) / pageSize_);
}

long Recordset::AbsolutePage() const
{
    requireOpen();
    if (Bof())
        return adPosBOF;
    if (Eof())
        return adPosEOF;
    // Example: position_ 15 with a page size of 10 is on page 15 / 10 + 1 = 2.
    return long(position_ / pageSize_ + 1);
}

void Recordset::setAbsolutePage(long page)
{
    requireOpen();
    if (page < 1 || page > PageCount())
        throw DbError("page " + std::to_string(page) + " does not exist");
    commitPendingEdit();
    // Page 2 with a page size of 10 puts the cursor on index 10, the 11th passing record.
    position_ = std::int64_t(page - 1) * pageSize_;
}

long Recordset::AbsolutePosition() const
{
    requireOpen();
    if (Bof())
        return adPosBOF;
    if (Eof())
        return adPosEOF;
    return long(position_ + 1);
}

void Recordset::setAbsolutePosition(long position)
{
    requireOpen();
    if (position < 1 || position > count())
        throw DbError("record " + std::to_string(position) + " does not exist");
    commitPendingEdit();
    position_ = position - 1;
}

bool Recordset::Eof() const
{
    requireOpen();
    return position_ >= count();
}

bool Recordset::Bof() const
{
    requireOpen();
    // An empty result is both before the first record and, through Eof, past the last.
    return position_ < 0 || count() == 0;
}

void Recordset::MoveNext()
{
    // Checked before the pending edit is written, so a failed move past the end leaves the edit
    // pending.
    if (Eof())
        throw DbError("there is no next record: the current position is past the last record");
    commitPendingEdit();
    ++position_;
}

void Recordset::MoveFirst()
{
    requireOpen();
    commitPendingEdit();
    position_ = 0;
}

std::int64_t Recordset::currentRow() const
{
    requireOpen();
    if (position_ < 0 || position_ >= count())
        throw DbError("there is no current record");
    // An identity keyset needs no lookup; otherwise the position indexes the list of passing
    // source rows.
    return keysetIsIdentity_ ? position_ : keyset_[size_t(position_)];
}

DbValue Recordset::currentValue(int field) const
{
    // Pending values come first, so an edit reads back before Update; while adding there is no
    // source row, so fields not yet set read as empty.
    if (auto it = pending_.find(field); it != pending_.end())
        return it->second;
    if (editMode_ == EditMode::adding)
        return DbValue();
    requireRows();
    return source_->value(currentRow(), field);
}

void Recordset::requireWritable() const
{
    requireRows();
    if (lockType_ == adLockReadOnly)
        throw DbError("this result set is read-only");
    if (!source_->canWrite()) {
        const std::string reason = source_->readOnlyReason();
        throw DbError(reason.empty() ? "this result set is read-only" : "this result set is read-only: " + reason);
    }
}

void Recordset::setPendingValue(int field, DbValue value)
{
    requireWritable();
    if (field >= 0 && field < int(source_->fields().size()) && source_->fields()[size_t(field)].readOnly)
        throw DbError("field " + source_->fields()[size_t(field)].name.toStdString() + " is read-only");
    if (editMode_ == EditMode::none) {
        // currentRow throws when the cursor is at BOF or EOF, so editing needs a current record.
        currentRow();  // there must be a record to edit
        editMode_ = EditMode::editing;
    }
    pending_[field] = std::move(value);
}

void Recordset::AddNew()
{
    requireWritable();
    // Written before pending_ is cleared, so an edit of the current record is not lost.
    commitPendingEdit();
    editMode_ = EditMode::adding;
    pending_.clear();
}

void Recordset::Update()
{
    requireRows();
    if (editMode_ == EditMode::none)
        return;
    FieldChanges changes(pending_.begin(), pending_.end());
    if (editMode_ == EditMode::adding) {
        const std::int64_t row = source_->insert(changes);
        // The new record is the last one of the result, whether or not it passes
        // the filter, until the result is filtered again.
        if (keysetIsIdentity_ && row != source_->rowCount() - 1) {
            // The identity mapping holds only while the new row is the source's last; otherwise an
            // explicit list is built and the row is moved to its end.
            materializeKeyset();
            std::erase(keyset_, row);
        }
        if (!keysetIsIdentity_)
            keyset_.push_back(row);
        // Example: identity over 5 rows, insert returns 5 and rowCount becomes 6, so the keyset
        // stays identity and position_ becomes 5, the new record.
        position_ = count() - 1;
    } else {
        source_->update(currentRow(), changes);
    }
    pending_.clear();
    editMode_ = EditMode::none;
}

void Recordset::CancelUpdate()
{
    requireOpen();
    pending_.clear();
    editMode_ = EditMode::none;
}

void Recordset::Delete(AffectEnum)
{
    requireWritable();
    if (editMode_ == EditMode::adding) {
        // Deleting a record still being added only discards its pending values; nothing is
        // written.
        CancelUpdate();
        return;
    }
    const std::int64_t row = currentRow();
    source_->remove(row);
    pending_.clear();
    editMode_ = EditMode::none;
    // The source now has a removed row, so positions can no longer map to rows directly. Erasing
    // at position_ makes the following record current, or leaves the cursor at EOF when the last
    // one was deleted.
    materializeKeyset();
    keyset_.erase(keyset_.begin() + position_);
}

void Recordset::commitPendingEdit()
{
    // A result set writes a pending change before it leaves the record, as ADO does.
    if (editMode_ != EditMode::none)
        Update();
}

void Recordset::materializeKeyset()
{
    if (!keysetIsIdentity_)
        return;
    // Only an identity keyset is materialized, and it exists only while no
    // row has been deleted, so every source row belongs in it.
    const std::int64_t rows = source_->rowCount();
    keyset_.resize(size_t(rows));
    for (std::int64_t i = 0; i < rows; ++i)
        keyset_[size_t(i)] = i;
    keysetIsIdentity_ = false;
}

}  // namespace morvik
