#pragma once

#include <QString>

#include <vector>

namespace morvik {

// One word of a filter criteria. Keywords (AND, OR, LIKE, ...) come out as
// bare names; the parser tells them apart, so that [And] stays a field name.
struct CriteriaToken {
    enum class Kind {
        BareName,     // vip, name, AND, True
        BracketName,  // [order date]: text holds the name without brackets
        Text,         // 'abc' or "abc": text holds the contents, quotes undoubled
        Number,       // -12.5e3 or $50: text holds the number without '$'
        Date,         // #2024-01-31#: text holds what stands between the '#'
        Operator,     // = <> < > <= >=
        OpenParen,
        CloseParen,
        End,
    };
    Kind kind = Kind::End;
    QString text;
    int position = 0;  // 0-based offset of the token in the criteria text
    QString source;    // the token as it stands in the criteria text
};

// Splits criteria text into tokens, ending with an End token.
// Throws DbError for characters and literals the language does not allow.
std::vector<CriteriaToken> tokenizeCriteria(const QString& text);

// "at position N", N counted from 1 as a user reads the text.
QString positionText(int offset);

}  // namespace morvik
