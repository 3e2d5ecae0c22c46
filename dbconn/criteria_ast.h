#pragma once

#include "dbconn/criteria_compare.h"
#include "dbconn/criteria_like.h"
#include "dbconn/criteria_operand.h"

#include <optional>
#include <vector>

namespace morvik {

// One test of one field: field op value, field LIKE pattern, field IS NULL.
struct FieldTest {
    enum class Kind { Compare, Like, IsNull };
    Kind kind = Kind::IsNull;
    int field = 0;
    CompareOp op = CompareOp::Equal;
    CriteriaLiteral literal;        // Compare
    std::optional<Operand> bound;   // Compare: the literal in the field's declared domain, if known
    LikePattern pattern;            // Like
};

// A parsed criteria. AND and OR chains are flat lists of children, so depth
// grows only with parentheses and NOT, which the parser bounds.
struct CriteriaNode {
    enum class Kind { AllOf, AnyOf, Not, Test };
    Kind kind = Kind::Test;
    std::vector<CriteriaNode> children;
    FieldTest test;
};

}  // namespace morvik
