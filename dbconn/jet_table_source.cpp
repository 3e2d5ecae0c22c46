#include "jet_table_source.h"

#include "db_error.h"
#include "jet_errors.h"

#include "jet/column_facts.h"
#include "jet/database.h"

namespace morvik {

JetTableSource::JetTableSource(jet::Database& db, const jet::CatalogObject& object)
    : table_(translateJetErrors([&] { return db.table(object); }))
{
    translateJetErrors([&] {
        ids_ = table_.rowIds();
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
    });
}

const jet::Row& JetTableSource::row(std::int64_t index) const
{
    if (index < 0 || index >= rowCount())
        throw DbError("no such record");
    if (cachedIndex_ != index) {
        cachedRow_.reset();
        cachedIndex_ = -1;
        cachedRow_.emplace(translateJetErrors([&] { return table_.row(ids_[size_t(index)]); }));
        cachedIndex_ = index;
    }
    return *cachedRow_;
}

DbValue JetTableSource::value(std::int64_t index, int field) const
{
    if (field < 0 || field >= int(fields_.size()))
        throw DbError("no such field");
    const jet::Row& r = row(index);
    return translateJetErrors([&] { return r.value(size_t(field)); });
}

}  // namespace morvik
