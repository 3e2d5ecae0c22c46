/*
 * A recursive-descent parser that turns criteria text into a CriteriaNode tree. It checks each
 * field name against the given field list and converts each compared literal to its field's domain
 * while it parses. The constructor tokenizes the whole text once. run then descends anyOf, allOf,
 * factor and fieldTest, and each of them consumes tokens through peek and take. The first fault
 * throws DbError through fail, with its position. A depth counter bounds the recursion that NOT
 * and parentheses cause, and a set gathers the index of every field named.
 */
#include "dbconn/criteria_parser.h"

#include "dbconn/criteria_lexer.h"
#include "dbconn/db_error.h"

#include <set>

namespace morvik {

namespace {

using Kind = CriteriaToken::Kind;

// Words that cannot be bare field names; [Not] in brackets still can be.
const char* const kReservedWords[] = {"AND", "OR", "NOT", "LIKE", "IS", "NULL"};

// Only BareName tokens match, so a bracketed [Not] or a quoted 'AND' never acts as a keyword.
bool isWord(const CriteriaToken& token, const char* word)
{
    return token.kind == Kind::BareName && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isReserved(const CriteriaToken& token)
{
    for (const char* word : kReservedWords)
        if (isWord(token, word))
            return true;
    return false;
}

// These words are not reserved. They still work as field names in the name position and are read
// as Yes/No only where a value is expected.
std::optional<bool> booleanWord(const CriteriaToken& token)
{
    if (isWord(token, "TRUE") || isWord(token, "YES") || isWord(token, "ON"))
        return true;
    if (isWord(token, "FALSE") || isWord(token, "NO") || isWord(token, "OFF"))
        return false;
    return std::nullopt;
}

QString describe(const CriteriaToken& token)
{
    if (token.kind == Kind::End)
        return QStringLiteral("the end of the criteria");
    // An End token is described in words because it has no source text to quote.
    return QStringLiteral("'%1'").arg(token.source);
}

[[noreturn]] void fail(const QString& message)
{
    throw DbError(message.toStdString());
}

// Only Operator tokens reach this. Any symbol other than the five tested, ">=" included, gives
// GreaterOrEqual, so a new operator symbol needs its own case here.
CompareOp compareOpOf(const QString& symbol)
{
    if (symbol == u"=")
        return CompareOp::Equal;
    if (symbol == u"<>")
        return CompareOp::NotEqual;
    if (symbol == u"<")
        return CompareOp::Less;
    if (symbol == u">")
        return CompareOp::Greater;
    if (symbol == u"<=")
        return CompareOp::LessOrEqual;
    return CompareOp::GreaterOrEqual;
}

CriteriaNode testNode(FieldTest test)
{
    CriteriaNode node;
    node.kind = CriteriaNode::Kind::Test;
    node.test = std::move(test);
    return node;
}

CriteriaNode notNode(CriteriaNode child)
{
    CriteriaNode node;
    node.kind = CriteriaNode::Kind::Not;
    node.children.push_back(std::move(child));
    return node;
}

class Parser {
public:
    Parser(const QString& text, const std::vector<CriteriaField>& fields)
        : tokens_(tokenizeCriteria(text)), fields_(fields)
    {
    }

    ParsedCriteria run()
    {
        ParsedCriteria parsed;
        // For blank text, both root and referencedFields stay empty.
        if (peek().kind == Kind::End)
            return parsed;
        parsed.root = anyOf();
        const CriteriaToken& rest = peek();
        // factor consumes every ')' that matches an '(', so a ')' left here has no opening
        // partner.
        if (rest.kind == Kind::CloseParen)
            fail(QStringLiteral("Unmatched ')' %1").arg(positionText(rest.position)));
        if (rest.kind != Kind::End)
            fail(QStringLiteral("Expected AND, OR or the end of the criteria %1, found %2")
                     .arg(positionText(rest.position), describe(rest)));
        // The set makes the list ascending and free of repeats: a=1 OR a=2 lists a's index once.
        parsed.referencedFields.assign(referenced_.begin(), referenced_.end());
        return parsed;
    }

private:
    const CriteriaToken& peek() const { return tokens_[next_]; }
    // take never moves past the last token, so reading past the end keeps returning that token.
    // The parse functions therefore take without checking bounds.
    const CriteriaToken& take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }

    // AND binds tighter than OR: a OR b AND c is a OR (b AND c).
    CriteriaNode anyOf() { return chain(CriteriaNode::Kind::AnyOf, "OR", &Parser::allOf); }
    CriteriaNode allOf() { return chain(CriteriaNode::Kind::AllOf, "AND", &Parser::factor); }

    // Builds one flat node: a OR b OR c is a single AnyOf with three children. A lone operand is
    // returned as it is, with no wrapper.
    CriteriaNode chain(CriteriaNode::Kind kind, const char* word, CriteriaNode (Parser::*operand)())
    {
        CriteriaNode first = (this->*operand)();
        if (!isWord(peek(), word))
            return first;
        CriteriaNode node;
        node.kind = kind;
        node.children.push_back(std::move(first));
        while (isWord(peek(), word)) {
            take();
            node.children.push_back((this->*operand)());
        }
        return node;
    }

    CriteriaNode factor()
    {
        const CriteriaToken& token = peek();
        // NOT covers a single factor: NOT a=1 AND b=2 is (NOT a=1) AND b=2. NOT NOT recurses.
        if (isWord(token, "NOT")) {
            // depth_ rises before the recursion and falls after it, so it holds the current depth
            // of nesting, not a running total.
            enterNesting(take());
            CriteriaNode node = notNode(factor());
            --depth_;
            return node;
        }
        if (token.kind == Kind::OpenParen) {
            const CriteriaToken& open = take();
            enterNesting(open);
            CriteriaNode node = anyOf();
            // The error names both the '(' position and whatever stands where the ')' should be.
            const CriteriaToken& close = peek();
            if (close.kind != Kind::CloseParen)
                fail(QStringLiteral("Missing ')' for the '(' %1; found %2 %3")
                         .arg(positionText(open.position), describe(close), positionText(close.position)));
            take();
            --depth_;
            return node;
        }
        return fieldTest();
    }

    void enterNesting(const CriteriaToken& token)
    {
        // With a limit of 200, the 201st nested NOT or '(' is refused.
        if (++depth_ > kMaxCriteriaNesting)
            fail(QStringLiteral("Criteria nested too deeply %1: at most %2 levels of parentheses and NOT")
                     .arg(positionText(token.position))
                     .arg(kMaxCriteriaNesting));
    }

    CriteriaNode fieldTest()
    {
        // A test reads the field name, then a verb, then a pattern or a value. The field is
        // recorded as referenced only once its name has resolved.
        const CriteriaToken& name = take();
        FieldTest test;
        test.field = fieldIndex(name);
        referenced_.insert(test.field);
        const CriteriaField& field = fields_[size_t(test.field)];

        const CriteriaToken& verb = take();
        if (isWord(verb, "IS"))
            return nullTest(test);
        // NOT after a field name only begins NOT LIKE, which becomes a Not node over a Like test;
        // IS NOT NULL is handled in nullTest.
        if (isWord(verb, "NOT")) {
            const CriteriaToken& like = take();
            if (!isWord(like, "LIKE"))
                fail(QStringLiteral("Expected LIKE after NOT %1, found %2")
                         .arg(positionText(like.position), describe(like)));
            return notNode(likeTest(test, field, like));
        }
        if (isWord(verb, "LIKE"))
            return likeTest(test, field, verb);
        if (verb.kind != Kind::Operator)
            fail(QStringLiteral("Expected =, <>, <, >, <=, >=, LIKE or IS after the field '%1' %2, found %3")
                     .arg(field.name, positionText(verb.position), describe(verb)));
        return comparison(test, field, verb);
    }

    int fieldIndex(const CriteriaToken& name)
    {
        // A reserved bare word is refused as a name. When a value stands first, as in 5=vip, the
        // message adds a hint to put the field first.
        if ((name.kind != Kind::BareName && name.kind != Kind::BracketName) || isReserved(name)) {
            const bool valueFirst = name.kind == Kind::Text || name.kind == Kind::Number || name.kind == Kind::Date;
            fail(QStringLiteral("Expected a field name %1, found %2%3")
                     .arg(positionText(name.position), describe(name),
                          valueFirst ? QStringLiteral("; put the field name first, as in vip=5") : QString()));
        }
        // Names compare ignoring case, and the first match wins.
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].name.compare(name.text, Qt::CaseInsensitive) == 0)
                return int(i);
        fail(QStringLiteral("Unknown field '%1' %2").arg(name.text, positionText(name.position)));
    }

    CriteriaNode nullTest(FieldTest& test)
    {
        bool negated = false;
        const CriteriaToken* token = &take();
        if (isWord(*token, "NOT")) {
            negated = true;
            token = &take();
        }
        if (!isWord(*token, "NULL"))
            fail(QStringLiteral("Expected NULL after IS%1 %2, found %3")
                     .arg(negated ? QStringLiteral(" NOT") : QString(), positionText(token->position),
                          describe(*token)));
        test.kind = FieldTest::Kind::IsNull;
        // IS NOT NULL is a Not node over an IsNull test rather than a kind of its own.
        return negated ? notNode(testNode(std::move(test))) : testNode(std::move(test));
    }

    CriteriaNode likeTest(FieldTest& test, const CriteriaField& field, const CriteriaToken& like)
    {
        // The binary check comes before the pattern is read, so the error points at LIKE.
        if (domainOfAdoType(field.adoType) == ValueDomain::Binary)
            failBinary(field, like);
        const CriteriaToken& pattern = take();
        if (pattern.kind != Kind::Text)
            fail(QStringLiteral("Expected a pattern in quotes after LIKE %1, found %2")
                     .arg(positionText(pattern.position), describe(pattern)));
        test.kind = FieldTest::Kind::Like;
        test.pattern = LikePattern(pattern.text);
        return testNode(std::move(test));
    }

    CriteriaNode comparison(FieldTest& test, const CriteriaField& field, const CriteriaToken& op)
    {
        test.kind = FieldTest::Kind::Compare;
        test.op = compareOpOf(op.text);
        const CriteriaToken& value = take();
        // field = NULL and field <> NULL read as IS NULL and IS NOT NULL.
        if (isWord(value, "NULL")) {
            if (test.op != CompareOp::Equal && test.op != CompareOp::NotEqual)
                fail(QStringLiteral("NULL %1 can only follow = or <>; use IS NULL or IS NOT NULL")
                         .arg(positionText(value.position)));
            const bool negated = test.op == CompareOp::NotEqual;
            test.kind = FieldTest::Kind::IsNull;
            return negated ? notNode(testNode(std::move(test))) : testNode(std::move(test));
        }
        const ValueDomain domain = domainOfAdoType(field.adoType);
        // This comes after the NULL case, so field=NULL still works on a binary field.
        if (domain == ValueDomain::Binary)
            failBinary(field, op);
        test.literal = literalOf(value, op);
        // For an Unknown domain, bound stays empty and only the literal is kept.
        if (domain != ValueDomain::Unknown) {
            QString whyNot;
            // For example, a date field compared with 'abc' fails with "...: not a valid date".
            test.bound = operandFor(test.literal, domain, &whyNot);
            if (!test.bound)
                fail(QStringLiteral("Cannot compare the field '%1' with %2 %3: %4")
                         .arg(field.name, value.source, positionText(value.position), whyNot));
        }
        return testNode(std::move(test));
    }

    CriteriaLiteral literalOf(const CriteriaToken& value, const CriteriaToken& op)
    {
        CriteriaLiteral literal;
        literal.text = value.text;
        literal.position = value.position;
        switch (value.kind) {
        case Kind::Text: literal.kind = CriteriaLiteral::Kind::Text; return literal;
        case Kind::Number: literal.kind = CriteriaLiteral::Kind::Number; return literal;
        case Kind::Date: literal.kind = CriteriaLiteral::Kind::Date; return literal;
        default: break;
        }
        // A bare word other than a Yes/No word, as in name=abc, fails with the hint to use quotes.
        if (const auto b = booleanWord(value)) {
            literal.kind = CriteriaLiteral::Kind::Boolean;
            literal.boolean = *b;
            return literal;
        }
        fail(QStringLiteral("Expected a value after '%1' %2, found %3; write text in quotes, as in name='abc'")
                 .arg(op.text, positionText(value.position), describe(value)));
    }

    [[noreturn]] void failBinary(const CriteriaField& field, const CriteriaToken& at)
    {
        fail(QStringLiteral("The field '%1' holds binary data; only IS NULL and IS NOT NULL can test it (%2)")
                 .arg(field.name, positionText(at.position)));
    }

    // tokens_ is owned, while fields_ refers to the caller's vector, which must outlive the
    // parser. parseCriteriaText builds and runs the parser in one expression.
    std::vector<CriteriaToken> tokens_;
    size_t next_ = 0;
    const std::vector<CriteriaField>& fields_;
    int depth_ = 0;
    std::set<int> referenced_;
};

}  // namespace

// Each Parser parses once: next_, depth_ and referenced_ are never reset.
ParsedCriteria parseCriteriaText(const QString& text, const std::vector<CriteriaField>& fields)
{
    return Parser(text, fields).run();
}

}  // namespace morvik
