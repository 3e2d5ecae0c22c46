/*
 * Scans the whole flat table once in the constructor and groups its rows by owner id, shaping each
 * row by the column's kind; of() then answers from that map. Rows whose owner is not a Long are
 * dropped. The reader keeps its own copy of the ComplexColumn.
 */
#include "jet/complex/complex_values.h"

#include <algorithm>

#include "jet/complex/attachment_data.h"

namespace morvik::jet {

namespace {

std::string textOr(const Value& value)
{
    return value.is<std::string>() ? value.as<std::string>() : std::string();
}

}  // namespace

ComplexValueReader::ComplexValueReader(Database& database, ComplexColumn column) : column_(std::move(column))
{
    Table flat = database.table(column_.flatTableName);
    for (RowId id : flat.rowIds()) {
        Row row = flat.row(id);
        Value owner = row.value(column_.ownerColumn);
        if (!owner.is<int32_t>())
            continue;
        // The first row for an id creates its entries; entries then follow the order of the flat
        // table's row ids.
        ComplexEntries& entries = byOwner_[owner.as<int32_t>()];
        switch (column_.kind) {
        case ComplexKind::Attachment: {
            AttachedFile file;
            if (column_.fileName)
                file.name = textOr(row.value(*column_.fileName));
            if (column_.fileData) {
                Value data = row.value(*column_.fileData);
                // The size stays empty when the data is not Bytes or attachmentFileSize rejects
                // it.
                if (data.is<Bytes>())
                    file.size = attachmentFileSize(data.as<Bytes>());
            }
            entries.files.push_back(std::move(file));
            break;
        }
        case ComplexKind::VersionHistory: {
            SavedVersion version;
            if (column_.text)
                version.text = textOr(row.value(*column_.text));
            if (column_.modified) {
                Value saved = row.value(*column_.modified);
                if (saved.is<DateTime>())
                    version.saved = saved.as<DateTime>();
            }
            entries.versions.push_back(std::move(version));
            break;
        }
        case ComplexKind::MultiValue:
        case ComplexKind::Unknown:
            // Uses the first template column in flat-table order; a template with no columns gives
            // Null.
            entries.values.push_back(column_.templateColumns.empty() ? Value(Null{})
                                                                     : row.value(column_.templateColumns.front()));
            break;
        }
    }
    // Sorted by saved days, and stable so that equal times keep their stored order; a version
    // without a readable date keeps DateTime's default.
    for (auto& [owner, entries] : byOwner_)
        std::stable_sort(entries.versions.begin(), entries.versions.end(),
                         [](const SavedVersion& a, const SavedVersion& b) { return a.saved.days < b.saved.days; });
}

const ComplexEntries& ComplexValueReader::of(const Value& id) const
{
    // A null field or any non-Long id gets none_. It is a member, so the returned reference lives
    // as long as the reader.
    if (!id.is<int32_t>())
        return none_;
    auto found = byOwner_.find(id.as<int32_t>());
    return found == byOwner_.end() ? none_ : found->second;
}

}  // namespace morvik::jet
