/*
 * Carries out a parsed design statement. runDesignStatement reads the current Jet time once and
 * uses std::visit to pick a handler for each kind of statement. Dropping a table, setting a
 * default, and creating or dropping an index each run inside editor.applyChange, using the page
 * transaction it passes in. Creating a table instead converts the parsed columns and keys into the
 * engine's specs, names any unnamed constraints, and hands the column properties to
 * editor.createTable.
 */
#include "jet/sql/design_runner.h"

#include <algorithm>

#include "jet/schema/create_table.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/indexes/index_changes.h"
#include "jet/catalog/property_encoder.h"
#include "jet/schema/schema_changes.h"
#include "jet/rows/value_encoder.h"

namespace morvik::jet::sql {

namespace {

// Inherits the call operator of every lambda passed in, so one visitor object handles each
// alternative of the statement variant.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// NOT NULL and DEFAULT become the column properties Access keeps them in
// (Required, DefaultValue), which the engine's writer honours on every insert.
ObjectProperties columnProperties(const CreateTable& create, const TableDefinition& definition, double now)
{
    // Gives one property map for each column that has Required or DefaultValue, in column order; a
    // column with neither gets no entry.
    ObjectProperties properties;
    for (size_t i = 0; i < create.columns.size(); ++i) {
        const sql::ColumnSpec& column = create.columns[i];
        PropertyMap map;
        map.name = column.name;
        map.blockType = 1;
        if (column.notNull)
            setProperty(map, "Required", true);
        if (column.defaultExpression) {
            // The default is evaluated only as a check. coerceValue throws when the column's type
            // cannot hold a non-null literal, and since this runs while the arguments to
            // editor.createTable are built, a bad default stops the statement before that call.
            // The stored DefaultValue is the expression as written, not the evaluated literal.
            const Value literal = evaluateDefaultValue(*column.defaultExpression, now);
            if (!literal.isNull())
                coerceValue(definition.columns.at(i), literal);  // throws, naming the column
            setProperty(map, "DefaultValue", *column.defaultExpression);
        }
        if (!map.properties.empty())
            properties.columns.push_back(std::move(map));
    }
    return properties;
}

void createTable(DatabaseEditor& editor, const CreateTable& create, double now)
{
    // Copies each parsed column field by field into the engine's ColumnSpec, a different type with
    // the same name.
    std::vector<jet::ColumnSpec> columns;
    for (const sql::ColumnSpec& c : create.columns)
        columns.push_back({c.name, c.type, c.length, c.autoNumber, c.precision, c.scale});
    std::vector<jet::IndexSpec> indexes;
    for (const sql::IndexSpec& index : create.indexes) {
        jet::IndexSpec spec{index.name, {}, index.primaryKey, index.unique, index.ignoreNulls, index.required};
        for (const KeyColumn& key : index.columns)
            spec.columns.push_back(key.name);
        indexes.push_back(std::move(spec));
    }
    // A constraint without a name is named as Access names its indexes: the
    // primary key "PrimaryKey", any other after its columns.
    auto taken = [&](const std::string& name) {
        return std::any_of(indexes.begin(), indexes.end(),
                           [&](const jet::IndexSpec& i) { return equalsIgnoreCase(i.name, name); });
    };
    for (jet::IndexSpec& index : indexes) {
        if (!index.name.empty())
            continue;
        // An unnamed UNIQUE on (First, Last) is named FirstLast, or FirstLast1, FirstLast2 and so
        // on while that name is taken (ignoring case); an unnamed primary key becomes PrimaryKey,
        // then PrimaryKey1.
        std::string base = index.primaryKey ? std::string("PrimaryKey") : index.columns.front();
        for (size_t i = 1; !index.primaryKey && i < index.columns.size(); ++i)
            base += index.columns[i];
        std::string name = base;
        for (int n = 1; taken(name); ++n)
            name = base + std::to_string(n);
        index.name = name;
    }
    // This definition is built only to give columnProperties the column types to check defaults
    // against, using the database's text sort order.
    const TableDefinition definition =
        newTableDefinition(columns, indexes, editor.database().header().textSortOrder());
    editor.createTable(create.table, columns, indexes, columnProperties(create, definition, now));
}

}  // namespace

void runDesignStatement(DatabaseEditor& editor, const DesignStatement& statement)
{
    // One time is used for the whole statement, both for the design-change dates and for defaults
    // evaluated during the check.
    const double now = currentJetTime();
    std::visit(Overloaded{
                   [&](const DropTable& drop) {
                       editor.applyChange(
                           [&](PageTransaction& pages) { dropTable(pages, editor.database(), drop.table, now); });
                   },
                   [&](const SetColumnDefault& change) {
                       editor.applyChange([&](PageTransaction& pages) {
                           setColumnDefault(pages, editor.database(), change.table, change.column,
                                            change.expression, now);
                       });
                   },
                   [&](const CreateTable& create) { createTable(editor, create, now); },
                   [&](const CreateIndex& create) {
                       // Key columns keep their ASC or DESC order; the NewIndex is built before
                       // applyChange is called.
                       NewIndex index{create.index.name, {}, create.index.primaryKey, create.index.unique,
                                      create.index.ignoreNulls, create.index.required};
                       for (const KeyColumn& key : create.index.columns)
                           index.columns.push_back({key.name, key.ascending});
                       editor.applyChange([&](PageTransaction& pages) {
                           createIndex(pages, editor.database(), create.table, index, now);
                       });
                   },
                   [&](const DropIndex& drop) {
                       editor.applyChange([&](PageTransaction& pages) {
                           dropIndex(pages, editor.database(), drop.table, drop.index, now);
                       });
                   },
               },
               statement);
}

}  // namespace morvik::jet::sql
