/*
 * Splits a statement into tokens by looking at the first character at each position. The tokens
 * are blanks and comments, quoted strings and names, dates, numbers, words, and one- or
 * two-character symbols. Each token keeps its exact text, so joining the texts gives back the
 * input. tokenContent strips delimiters and isWord matches keywords.
 */
#include "jet/sql/dialect_tokens.h"

#include <cctype>

#include "jet/error.h"

namespace morvik::jet::sql {

namespace {

bool isWordChar(unsigned char c)
{
    // Bytes from 0x80 up count as word characters, so a name written with UTF-8 letters stays one
    // Word token.
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// The end of a token delimited by `close`, where a doubled `close` stands for itself.
size_t delimitedEnd(std::string_view sql, size_t start, char close, bool doubling, const char* what)
{
    // Starts past the opening delimiter and returns the index just past the closing one; with
    // doubling, 'it''s' is read through to its last quote. If the input ends first, it throws and
    // shows up to 20 characters from the start of the token.
    size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (doubling && i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    throw Error(ErrorKind::Unsupported, std::string(what) + " starting at \"" +
                                            std::string(sql.substr(start, 20)) + "\" is not closed");
}

}  // namespace

std::vector<Token> tokenizeJetSql(std::string_view sql)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < sql.size()) {
        const unsigned char c = (unsigned char)sql[i];
        size_t end = i + 1;
        TokenKind kind = TokenKind::Symbol;
        if (std::isspace(c)) {
            kind = TokenKind::Space;
            while (end < sql.size() && std::isspace((unsigned char)sql[end]))
                ++end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            kind = TokenKind::Space;
            // A -- comment runs up to the newline, which is left for the next Space token.
            end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            kind = TokenKind::Space;
            end = sql.find("*/", i + 2);
            if (end == std::string_view::npos)
                throw Error(ErrorKind::Unsupported, "a comment /* is not closed");
            end += 2;
        } else if (c == '\'') {
            kind = TokenKind::String;
            end = delimitedEnd(sql, i, '\'', true, "the string");
        } else if (c == '"') {
            kind = TokenKind::DoubleQuoted;
            end = delimitedEnd(sql, i, '"', true, "the string");
        } else if (c == '[') {
            kind = TokenKind::Bracketed;
            end = delimitedEnd(sql, i, ']', true, "the name");  // "]]" stands for "]"
        } else if (c == '`') {
            kind = TokenKind::Backquoted;
            end = delimitedEnd(sql, i, '`', true, "the name");
        } else if (c == '#') {
            kind = TokenKind::Date;
            // Dates have no doubled delimiter, so the first # after the opening one closes the
            // date.
            end = delimitedEnd(sql, i, '#', false, "the date");
        } else if (std::isdigit(c) || (c == '.' && i + 1 < sql.size() && std::isdigit((unsigned char)sql[i + 1]))) {
            kind = TokenKind::Number;
            // A number takes letters, digits, dots and a sign right after e or E, so 1.5e-3 is a
            // single token.
            while (end < sql.size() && (std::isalnum((unsigned char)sql[end]) || sql[end] == '.' ||
                                        ((sql[end] == '+' || sql[end] == '-') &&
                                         (sql[end - 1] == 'e' || sql[end - 1] == 'E'))))
                ++end;
        } else if (isWordChar(c)) {
            kind = TokenKind::Word;
            while (end < sql.size() && isWordChar((unsigned char)sql[end]))
                ++end;
        } else if (i + 1 < sql.size()) {
            const std::string_view two = sql.substr(i, 2);
            // Any other character is a one-character Symbol unless it starts one of these
            // two-character operators.
            if (two == "<>" || two == "<=" || two == ">=" || two == "!=" || two == "||" || two == "==")
                end = i + 2;
        }
        tokens.push_back({kind, std::string(sql.substr(i, end - i))});
        i = end;
    }
    return tokens;
}

std::string tokenContent(const Token& token)
{
    // A text shorter than two characters has no delimiters to strip, so it is returned as it is.
    if (token.text.size() < 2)
        return token.text;
    const std::string inner = token.text.substr(1, token.text.size() - 2);
    if (token.kind == TokenKind::Date)
        return inner;
    // The closing delimiter is the one undone when doubled, so [a]]b] gives a]b and 'it''s' gives
    // it's.
    const char delimiter = token.text.back();
    std::string content;
    for (size_t i = 0; i < inner.size(); ++i) {
        content += inner[i];
        if (inner[i] == delimiter && i + 1 < inner.size() && inner[i + 1] == delimiter)
            ++i;
    }
    return content;
}

bool isWord(const Token& token, std::string_view upperCaseWord)
{
    // Only Word tokens match, so a bracketed [Select] is never taken for the keyword. The
    // comparison ignores the token's case and expects upperCaseWord in upper case.
    if (token.kind != TokenKind::Word || token.text.size() != upperCaseWord.size())
        return false;
    for (size_t i = 0; i < upperCaseWord.size(); ++i)
        if (std::toupper((unsigned char)token.text[i]) != upperCaseWord[i])
            return false;
    return true;
}

}  // namespace morvik::jet::sql
