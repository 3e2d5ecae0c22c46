#pragma once

#include "dbconn/criteria_ast.h"
#include "dbconn/db_value.h"

#include <functional>

namespace morvik {

// The truth of a criteria for one record; valueOf(i) reads field i.
Truth evaluateCriteria(const CriteriaNode& node, const std::function<DbValue(int)>& valueOf);

}  // namespace morvik
