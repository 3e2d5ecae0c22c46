#pragma once

#include "dbconn/db_value.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace morvik {

// A field as the criteria sees it: its name and its ADO DataTypeEnum code.
struct CriteriaField {
    QString name;
    int adoType = 0;
};

struct CriteriaNode;

// A filter criteria in the language of a recordset's Filter: comparisons
// (= <> < > <= >=), LIKE and NOT LIKE, IS [NOT] NULL, AND, OR, NOT and
// parentheses, with text in quotes, numbers, dates in #, True/False/Yes/No.
// Keywords, field names and text comparisons ignore case.
class Criteria {
public:
    // Passes every record, as blank text does.
    Criteria() = default;

    // Parses text and binds it to the fields; throws DbError, naming the fault
    // and its position, for text the language does not allow. Blank text
    // passes every record.
    static Criteria parse(const QString& text, const std::vector<CriteriaField>& fields);

    // True when the record passes; valueOf(i) gives field i's value. A null
    // value passes only IS NULL.
    bool matches(const std::function<DbValue(int fieldIndex)>& valueOf) const;

    // The indexes of the fields the criteria reads, ascending, each once.
    const std::vector<int>& referencedFields() const { return referencedFields_; }

private:
    std::shared_ptr<const CriteriaNode> root_;  // null: every record passes
    std::vector<int> referencedFields_;
};

}  // namespace morvik
