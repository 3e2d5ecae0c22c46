/*
 * Criteria::parse hands the text and fields to parseCriteriaText and keeps the tree in a shared
 * const node, so copies of a Criteria share one tree; matches evaluates that tree for each record.
 */
#include "dbconn/criteria.h"

#include "dbconn/criteria_evaluation.h"
#include "dbconn/criteria_parser.h"

namespace morvik {

Criteria Criteria::parse(const QString& text, const std::vector<CriteriaField>& fields)
{
    ParsedCriteria parsed = parseCriteriaText(text, fields);
    Criteria criteria;
    if (parsed.root)
        criteria.root_ = std::make_shared<const CriteriaNode>(std::move(*parsed.root));
    criteria.referencedFields_ = std::move(parsed.referencedFields);
    return criteria;
}

bool Criteria::matches(const std::function<DbValue(int fieldIndex)>& valueOf) const
{
    // Only True passes; False and Unknown, which come from nulls or mismatched types, reject the
    // record.
    return !root_ || evaluateCriteria(*root_, valueOf) == Truth::True;
}

}  // namespace morvik
