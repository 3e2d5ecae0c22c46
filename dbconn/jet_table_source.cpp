/*
 * One local table is served from row ids taken when the table opens. Values are read row by row
 * through a one-row cache, and complex columns are shown as text through readers made on first
 * use. Writes go through the editor; afterwards afterWrite drops the cached row and readers and
 * reloads the table object, so later reads see the change. ids_ and removed_ run in step: a
 * deleted record keeps its index, and an inserted one is added at the end.
 */
#include "jet_table_source.h"

#include "ado_types.h"
#include "complex_text.h"
#include "db_error.h"
#include "jet_errors.h"

#include "jet/complex/complex_columns.h"
#include "jet/complex/complex_values.h"

#include "jet/rows/column_facts.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/indexes/index_key.h"
#include "jet/sql/calculated_columns.h"

#include <algorithm>

namespace morvik {

JetTableSource::JetTableSource(jet::Database& db, const jet::CatalogObject& object, jet::DatabaseEditor* editor,
                               std::string readOnlyReason)
    : db_(&db), editor_(editor), tableName_(object.name), readOnlyReason_(std::move(readOnlyReason)),
      table_(translateJetErrors([&] { return db.table(object); }))
{
    translateJetErrors([&] {
        ids_ = table_.rowIds();
        removed_.assign(ids_.size(), false);
        const jet::ObjectProperties properties = db.properties(object);
        for (const jet::ColumnDefinition& column : table_.columns()) {
            const jet::ColumnFacts facts =
                jet::columnFacts(column, jet::readColumnProperties(properties.column(column.name)));
            FieldInfo info;
            info.name = QString::fromStdString(column.name);
            info.type = facts.adoType;
            info.nullable = facts.isNullable;
            info.autoIncrement = column.isAutoNumber();
            info.definedSize = column.maxLength();
            info.precision = int(facts.numericPrecision.value_or(0));
            info.scale = int(facts.numericScale.value_or(0));
            fields_.push_back(std::move(info));
        }
        // Complex columns are overridden after the general loop: they are shown as read-only,
        // nullable text with no defined size.
        for (size_t i = 0; i < table_.columns().size(); ++i) {
            if (!table_.columns()[i].isComplex())
                continue;
            FieldInfo& info = fields_[i];
            info.type = adLongVarWChar;  // shown as text
            info.readOnly = true;
            info.autoIncrement = false;
            info.nullable = true;
            info.definedSize = 0;
        }
        // A non-empty calculatedReason_ makes canWrite false and makes editor() throw.
        calculatedReason_ = jet::calculatedColumnsUnsupportedReason(table_.definition(), properties);
    });
    // Where the file does not describe its complex columns the table still
    // opens; those fields then show the ids they hold.
    try {
        for (jet::ComplexColumn& column : jet::findComplexColumns(db, table_)) {
            // The column's position is its field index, so complexColumns_ is keyed the same way
            // as value's field argument.
            const int field = int(column.position);
            complexColumns_.emplace(field, std::move(column));
        }
    } catch (const jet::Error&) {
        // Any engine error drops every complex column, not only the one that failed, so all of
        // them show raw ids.
        complexColumns_.clear();
    }
}

JetTableSource::~JetTableSource() = default;

DbValue JetTableSource::complexValue(const jet::Row& r, int field) const
{
    // Readers are cached per field in complexValues_; afterWrite discards them so the next read
    // builds fresh ones.
    auto& reader = complexValues_[field];
    if (!reader)
        reader = std::make_unique<jet::ComplexValueReader>(*db_, complexColumns_.at(field));
    return complexFieldText(reader->column().kind, reader->of(r.value(size_t(field))));
}

jet::RowId JetTableSource::liveId(std::int64_t index) const
{
    if (index < 0 || index >= rowCount())
        throw DbError("no such record");
    if (removed_[size_t(index)])
        throw DbError("the record has been deleted");
    return ids_[size_t(index)];
}

const jet::Row& JetTableSource::row(std::int64_t index) const
{
    const jet::RowId id = liveId(index);
    // Reading every field of one record fetches the row only once.
    if (cachedIndex_ != index) {
        cachedRow_.reset();
        // The cache is cleared before the fetch, so a throwing table_.row leaves no stale row
        // marked as the new index.
        cachedIndex_ = -1;
        cachedRow_.emplace(translateJetErrors([&] { return table_.row(id); }));
        cachedIndex_ = index;
    }
    return *cachedRow_;
}

DbValue JetTableSource::value(std::int64_t index, int field) const
{
    if (field < 0 || field >= int(fields_.size()))
        throw DbError("no such field");
    const jet::Row& r = row(index);
    if (complexColumns_.count(field))
        return translateJetErrors([&] { return complexValue(r, field); });
    return translateJetErrors([&] { return r.value(size_t(field)); });
}

}  // namespace morvik

namespace morvik {

bool JetTableSource::canWrite() const
{
    // The engine keeps every index and relationship exact on each write;
    // only indexes whose keys it cannot build (a text sort order it has no
    // tables for) keep a table read-only.
    const jet::TableDefinition& definition = table_.definition();
    // Only user tables with an editor, buildable index keys and no unsupported calculated columns
    // count as writable.
    return editor_ && definition.tableType == jet::TableDefinition::kUserTable &&
           jet::indexKeysUnsupportedReason(definition).empty() && calculatedReason_.empty();
}

jet::DatabaseEditor& JetTableSource::editor() const
{
    if (!editor_)
        throw DbError("the database is open for reading only: " + readOnlyReason_);
    if (!calculatedReason_.empty())
        throw DbError("the table is read-only: " + calculatedReason_);
    return *editor_;
}

std::vector<jet::ColumnValue> JetTableSource::columnValues(const FieldChanges& changes) const
{
    std::vector<jet::ColumnValue> values;
    for (const auto& [field, value] : changes) {
        if (field < 0 || field >= int(fields_.size()))
            throw DbError("no such field");
        values.push_back({table_.columns()[size_t(field)].name, value});
    }
    return values;
}

void JetTableSource::afterWrite()
{
    cachedRow_.reset();
    cachedIndex_ = -1;
    complexValues_.clear();
    // The table object is reloaded by name after each write; ids_ is kept as it is.
    table_ = translateJetErrors([&] { return db_->table(tableName_); });
}

void JetTableSource::update(std::int64_t index, const FieldChanges& changes)
{
    const jet::RowId id = liveId(index);
    const auto values = columnValues(changes);
    jet::DatabaseEditor& writer = editor();
    // The cache is dropped before the write, so even when the write throws and afterWrite is
    // skipped, the next read fetches the row anew.
    cachedRow_.reset();
    cachedIndex_ = -1;
    translateJetErrors([&] { writer.update(tableName_, id, values); });
    afterWrite();
}

std::int64_t JetTableSource::insert(const FieldChanges& changes)
{
    const auto values = columnValues(changes);
    jet::DatabaseEditor& writer = editor();
    const jet::RowId id = translateJetErrors([&] { return writer.insert(tableName_, values); });
    // The new record's index is its place at the end of ids_, which is the value returned below.
    ids_.push_back(id);
    removed_.push_back(false);
    afterWrite();
    return std::int64_t(ids_.size()) - 1;
}

void JetTableSource::remove(std::int64_t index)
{
    const jet::RowId id = liveId(index);
    jet::DatabaseEditor& writer = editor();
    cachedRow_.reset();
    cachedIndex_ = -1;
    translateJetErrors([&] { writer.remove(tableName_, id); });
    // The record is marked only after the engine's remove succeeds, so a failed remove leaves it
    // readable.
    removed_[size_t(index)] = true;
    afterWrite();
}

bool JetTableSource::isRemoved(std::int64_t row) const
{
    return row >= 0 && row < std::int64_t(removed_.size()) && removed_[size_t(row)];
}

bool JetTableSource::hasRemovedRows() const
{
    return std::find(removed_.begin(), removed_.end(), true) != removed_.end();
}

}  // namespace morvik
