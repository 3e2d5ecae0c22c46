#pragma once

#include "dbconn/criteria.h"
#include "dbconn/criteria_ast.h"

#include <optional>

namespace morvik {

struct ParsedCriteria {
    std::optional<CriteriaNode> root;  // none for blank text
    std::vector<int> referencedFields;
};

// How deep parentheses and NOT may nest; deeper text is refused rather than
// risking the stack.
constexpr int kMaxCriteriaNesting = 200;

// Throws DbError with the fault and its position.
ParsedCriteria parseCriteriaText(const QString& text, const std::vector<CriteriaField>& fields);

}  // namespace morvik
