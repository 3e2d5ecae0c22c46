// The tokenizer under the Jet dialect rewriter: a statement as a list of
// tokens whose texts, joined, give the statement back unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvik::jet::sql {

enum class TokenKind {
    Space,       // blanks and comments
    Word,        // a keyword or an unquoted name
    Number,
    String,      // '...' with '' inside
    DoubleQuoted,  // "..." with "" inside (a string in Jet)
    Bracketed,   // [...]
    Backquoted,  // `...`
    Date,        // #...#
    Symbol,      // operators and punctuation, one or two characters
};

struct Token {
    TokenKind kind;
    std::string text;  // as written, delimiters included
};

// Throws Error (Unsupported) for an unclosed string, name or date literal.
std::vector<Token> tokenizeJetSql(std::string_view sql);

// The content of a delimited token with its doubled delimiters undone.
std::string tokenContent(const Token& token);
bool isWord(const Token& token, std::string_view upperCaseWord);

}  // namespace morvik::jet::sql
