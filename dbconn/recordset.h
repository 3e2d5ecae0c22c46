#pragma once

#include "ado_types.h"
#include "criteria.h"
#include "field.h"
#include "object_state.h"
#include "row_source.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace morvik {

class Connection;
class Provider;

// A result set with a client-side cursor: a table's records, a statement's result
// or a schema rowset. The cursor keeps the positions of the records that pass the
// filter (1-based, as AbsolutePosition counts them) and decodes only the fields
// of the records that are read.
class Recordset {
public:
    Recordset();
    virtual ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    CursorLocationEnum CursorLocation() const { return cursorLocation_; }
    void setCursorLocation(CursorLocationEnum location) { cursorLocation_ = location; }

    // Opens a table by name, or a statement, on an open connection. Afterwards the
    // first record is current. A statement that returns no rows is carried out and
    // leaves the result set closed, with RecordsAffected telling how many rows it
    // changed. Throws DbError.
    void Open(const QString& source, Connection& connection, CursorTypeEnum cursorType = adOpenKeyset,
              LockTypeEnum lockType = adLockOptimistic, long options = -1);
    // Opens over a result the caller already has (schema rowsets).
    void open(std::unique_ptr<RowSource> source, LockTypeEnum lockType = adLockReadOnly);

    ObjectState State() const { return source_ ? adStateOpen : adStateClosed; }
    // True when opened on a table or a statement's rows, false for schema rowsets.
    bool holdsRecords() const { return source_ && holdsRecords_; }
    long RecordsAffected() const { return recordsAffected_; }
    void Close();

    // "" for none. Afterwards the first passing record is current; throws DbError
    // (and keeps the previous filter) for criteria that cannot be parsed.
    QString Filter() const { return filter_; }
    void setFilter(const QString& criteria);

    long PageSize() const { return pageSize_; }
    void setPageSize(long size);
    long PageCount() const;
    long RecordCount() const;

    // -2 before the first record and -3 past the last.
    long AbsolutePage() const;
    void setAbsolutePage(long page);
    // 1-based position of the current record through the filter; -2 before the
    // first record and -3 past the last, as ADO reports them.
    long AbsolutePosition() const;
    void setAbsolutePosition(long position);

    bool Eof() const;
    bool Bof() const;
    void MoveNext();
    void MoveFirst();

    morvik::Fields fields() { return morvik::Fields(this); }
    Field field(int index) { return fields().Item(index); }
    Field field(const QString& name) { return fields().Item(name); }

    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete(AffectEnum affect = adAffectCurrent);

private:
    friend class Field;
    friend class morvik::Fields;

    void requireOpen() const;
    // Also requires the connection the rows come from to be open still.
    void requireRows() const;
    std::int64_t currentRow() const;  // row index in the source; throws at EOF/BOF
    const std::vector<FieldInfo>& fieldInfos() const;
    DbValue currentValue(int field) const;
    void setPendingValue(int field, DbValue value);
    void requireWritable() const;
    void rebuildKeyset();
    void materializeKeyset();
    void commitPendingEdit();
    std::int64_t count() const;  // records passing the filter

    CursorLocationEnum cursorLocation_ = adUseServer;
    LockTypeEnum lockType_ = adLockReadOnly;
    bool holdsRecords_ = false;
    long recordsAffected_ = 0;
    std::unique_ptr<RowSource> source_;
    // The engine a table's or statement's rows are read through; once the
    // connection is closed those rows can no longer be reached.
    std::weak_ptr<Provider> provider_;
    bool dependsOnProvider_ = false;
    QString filter_;
    std::optional<Criteria> criteria_;
    std::vector<std::int64_t> keyset_;  // source rows passing the filter, in order
    bool keysetIsIdentity_ = true;      // no filter, no row removed: position p is source row p - 1
    std::int64_t position_ = 0;         // 0-based index into the passing rows
    long pageSize_ = 10;

    enum class EditMode { none, editing, adding };
    EditMode editMode_ = EditMode::none;
    std::map<int, DbValue> pending_;
};

}  // namespace morvik
