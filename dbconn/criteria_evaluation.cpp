/*
 * Decides whether one record meets a parsed criteria tree, using True, False and Unknown. Leaf
 * tests read their field through valueOf, and Not, AllOf and AnyOf combine the results of their
 * children. A comparison uses the operand bound to the field's declared type when the value really
 * has that domain. Otherwise it converts the literal to the value's own domain.
 */
#include "dbconn/criteria_evaluation.h"

namespace morvik {

namespace {

Truth negate(Truth t)
{
    if (t == Truth::Unknown)
        return t;
    return t == Truth::True ? Truth::False : Truth::True;
}

Truth evaluateCompare(const FieldTest& test, const DbValue& value)
{
    const ValueDomain domain = domainOfValue(value);
    if (domain == ValueDomain::Unknown)  // null
        return Truth::Unknown;
    if (test.bound && domainOfOperand(*test.bound) == domain)
        return compareWithOperand(value, test.op, *test.bound);
    // The record's value is not of the type the field declared (or the field
    // declared none): the literal meets the value's own type instead.
    const auto operand = operandFor(test.literal, domain);
    // If the literal cannot be read in the value's domain, the result is Unknown, so the record is
    // selected neither by the test nor by its negation.
    return operand ? compareWithOperand(value, test.op, *operand) : Truth::Unknown;
}

Truth evaluateTest(const FieldTest& test, const DbValue& value)
{
    switch (test.kind) {
    case FieldTest::Kind::IsNull:
        // IsNull is never Unknown, which makes NOT IsNull select the records whose value is not
        // null.
        return value.isNull() ? Truth::True : Truth::False;
    case FieldTest::Kind::Like: {
        const auto text = likeText(value);
        // Null and binary values give no LIKE text.
        if (!text)
            return Truth::Unknown;
        return test.pattern.matches(*text) ? Truth::True : Truth::False;
    }
    case FieldTest::Kind::Compare:
        return evaluateCompare(test, value);
    }
    // Reached only for a kind value outside the listed enumerators.
    return Truth::Unknown;
}

}  // namespace

Truth evaluateCriteria(const CriteriaNode& node, const std::function<DbValue(int)>& valueOf)
{
    switch (node.kind) {
    case CriteriaNode::Kind::Test:
        return evaluateTest(node.test, valueOf(node.test.field));
    case CriteriaNode::Kind::Not:
        // Reads only the first child, so a Not node must have at least one child.
        return negate(evaluateCriteria(node.children.front(), valueOf));
    case CriteriaNode::Kind::AllOf: {
        // False wins over Unknown, Unknown over True.
        Truth result = Truth::True;
        // Stops at the first False, so valueOf is never called for the children after it. For
        // example, True, Unknown, False gives False, while True, Unknown gives Unknown.
        for (const CriteriaNode& child : node.children) {
            const Truth t = evaluateCriteria(child, valueOf);
            if (t == Truth::False)
                return t;
            if (t == Truth::Unknown)
                result = t;
        }
        return result;
    }
    case CriteriaNode::Kind::AnyOf: {
        // True wins over Unknown, Unknown over False.
        Truth result = Truth::False;
        // Stops at the first True. For example, False, Unknown gives Unknown.
        for (const CriteriaNode& child : node.children) {
            const Truth t = evaluateCriteria(child, valueOf);
            if (t == Truth::True)
                return t;
            if (t == Truth::Unknown)
                result = t;
        }
        return result;
    }
    }
    return Truth::Unknown;
}

}  // namespace morvik
