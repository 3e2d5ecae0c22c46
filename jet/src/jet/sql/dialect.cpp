/*
 * Translates Jet SQL into SQLite SQL in one pass over the tokens from tokenizeJetSql. Rewriter
 * keeps one output string per token, starting from that token's own text. It also keeps a done
 * flag for tokens already rewritten while looking ahead, and the main loop skips those tokens.
 * Parenthesis depth is tracked so that a SELECT's TOP count can be written as LIMIT just before
 * the ")" or ";" that ends that SELECT, or after the last token. Anything without a translation
 * throws through refuse, so run returns either the whole translation or nothing.
 */
#include "jet/sql/dialect.h"

#include <cctype>
#include <map>

#include "jet/error.h"
#include "jet/sql/dialect_tokens.h"
#include "jet/sql/jet_dates.h"
#include "jet/rows/value.h"

namespace morvik::jet::sql {

namespace {

[[noreturn]] void refuse(const std::string& message)
{
    throw Error(ErrorKind::Unsupported, message);
}

// Wraps content in quote and doubles each quote inside it, so it's with ' gives 'it''s'. It turns
// names into "..." and Jet's "..." strings into '...'.
std::string quoted(const std::string& content, char quote)
{
    std::string out(1, quote);
    for (char c : content) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

// A Jet LIKE pattern as an SQLite one escaped by '\'; sets needsEscape when
// the result uses the escape character.
std::string likePattern(const std::string& jet, bool& needsEscape)
{
    // SQLite's % and _ appear in the output only as wildcards. A literal % or _ from Jet is
    // escaped, so A*50%? becomes A%50\%_ and needsEscape is set.
    std::string out;
    for (size_t i = 0; i < jet.size(); ++i) {
        const char c = jet[i];
        if (c == '*') {
            out += '%';
        } else if (c == '?') {
            out += '_';
        } else if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
            out += c;
            needsEscape = true;
        } else if (c == '[') {
            // Only a bracketed single special character ([*], [?], [#], [[]) stands for itself.
            if (i + 2 < jet.size() && jet[i + 2] == ']' && std::string_view("*?#[").find(jet[i + 1]) != std::string_view::npos) {
                // A bracketed [*], [?], [#] or [[] comes out as the bare character, which SQLite
                // takes literally, and i moves on to the closing ].
                out += jet[i + 1];
                i += 2;
            } else {
                refuse("character lists such as [a-z] in LIKE patterns are not supported");
            }
        } else if (c == '#') {
            refuse("the # (any digit) wildcard in LIKE patterns is not supported");
        } else {
            out += c;
        }
    }
    return out;
}

class Rewriter {
public:
    explicit Rewriter(std::vector<Token> tokens)
        : tokens_(std::move(tokens)), out_(tokens_.size()), done_(tokens_.size(), false)
    {
    }

    std::string run()
    {
        // Only a statement led by SELECT refuses INTO, so INSERT INTO passes through unchanged.
        const bool selectStatement = leading() == "SELECT";
        for (size_t i = 0; i < tokens_.size(); ++i) {
            if (done_[i])
                continue;
            const Token& t = tokens_[i];
            out_[i] = t.text;
            switch (t.kind) {
            case TokenKind::Bracketed:
            case TokenKind::Backquoted:
                // Bracketed and backquoted names become SQLite's double-quoted identifiers, so
                // [Order Details] becomes "Order Details". Jet's double-quoted strings become
                // single-quoted ones.
                out_[i] = quoted(tokenContent(t), '"');
                break;
            case TokenKind::DoubleQuoted:
                out_[i] = quoted(tokenContent(t), '\'');
                break;
            case TokenKind::Date: {
                const std::optional<double> days = parseJetDateLiteral(tokenContent(t));
                if (!days)
                    refuse("the date " + t.text + " is not a date (write #2024-01-31# or #1/31/2024#)");
                // A negative day count is put in parentheses. Without them, x-#1899-12-29# would
                // become x--1, which SQLite reads as the start of a comment; with them it becomes
                // x-(-1).
                out_[i] = *days < 0 ? "(" + formatDouble(*days) + ")" : formatDouble(*days);
                break;
            }
            case TokenKind::Symbol:
                symbol(i);
                break;
            case TokenKind::Word:
                word(i, selectStatement);
                break;
            default:
                break;
            }
        }
        // Closes every TOP still open at the end of the input; because the position is past the
        // last token, their LIMIT clauses go into trailing_.
        closeSelectsDownTo(0, out_.size());
        std::string sql;
        for (size_t i = 0; i < out_.size(); ++i)
            sql += out_[i];
        return sql + trailing_;
    }

    std::string leading() const
    {
        // Blanks, comments and "(" tokens are skipped. If the first other token is not a word, for
        // example a number, the statement has no leading keyword.
        for (const Token& t : tokens_) {
            if (t.kind == TokenKind::Space || t.text == "(")
                continue;
            if (t.kind != TokenKind::Word)
                return {};
            std::string upper = t.text;
            for (char& c : upper)
                c = char(std::toupper((unsigned char)c));
            return upper;
        }
        return {};
    }

private:
    size_t next(size_t i) const
    {
        // Returns the index of the next non-blank token after i, or tokens_.size() when none is
        // left.
        for (++i; i < tokens_.size(); ++i)
            if (tokens_[i].kind != TokenKind::Space)
                return i;
        return tokens_.size();
    }
    bool nextIs(size_t i, std::string_view text) const
    {
        const size_t n = next(i);
        return n < tokens_.size() && tokens_[n].text == text;
    }
    // Sets the text of a token ahead of the main loop, which then leaves it alone.
    void rewriteAhead(size_t i, std::string text)
    {
        out_[i] = std::move(text);
        done_[i] = true;
    }
    // Drops the token and the blanks after it.
    void dropWithSpace(size_t i)
    {
        rewriteAhead(i, {});
        for (size_t j = i + 1; j < tokens_.size() && tokens_[j].kind == TokenKind::Space; ++j)
            rewriteAhead(j, {});
    }

    void symbol(size_t i)
    {
        const std::string& s = tokens_[i].text;
        if (s == "&")
            out_[i] = "||";
        else if (s == "^")
            refuse("the ^ (power) operator is not supported");
        else if (s == "\\")
            refuse("the \\ (integer division) operator is not supported; use Int(a / b)");
        else if (s == "(")
            ++depth_;
        else if (s == ")") {
            // A ")" ends every SELECT with TOP opened at this depth or deeper, so a subquery's
            // LIMIT lands inside its parentheses; a ";" ends them all. The depth stays at zero on
            // an unbalanced ")".
            closeSelectsDownTo(depth_, i);
            depth_ = depth_ > 0 ? depth_ - 1 : 0;
        } else if (s == ";")
            closeSelectsDownTo(0, i);
    }

    void word(size_t i, bool selectStatement)
    {
        const Token& t = tokens_[i];
        if (isWord(t, "TRUE")) {
            out_[i] = "1";
        } else if (isWord(t, "FALSE")) {
            out_[i] = "0";
        } else if (isWord(t, "MOD")) {
            out_[i] = "%";
        } else if (isWord(t, "DISTINCTROW")) {
            dropWithSpace(i);
        } else if ((isWord(t, "LEFT") || isWord(t, "RIGHT")) && nextIs(i, "(")) {
            // LEFT and RIGHT are treated as functions only when "(" follows, so LEFT JOIN stays as
            // written.
            out_[i] = isWord(t, "LEFT") ? "jet_left" : "jet_right";
        } else if (isWord(t, "SELECT")) {
            top(i);
        } else if (isWord(t, "UNION") || isWord(t, "EXCEPT") || isWord(t, "INTERSECT")) {
            // Marks this depth as holding a compound SELECT. TOP is refused at this depth whether
            // it was recorded before the UNION, EXCEPT or INTERSECT or is met after it.
            unionDepths_[depth_] = true;
            if (limits_.count(depth_))
                refuse("TOP is not supported in a SELECT that is part of a UNION");
        } else if (isWord(t, "INTO") && selectStatement) {
            refuse("SELECT ... INTO (a make-table query) is not supported yet");
        } else if (isWord(t, "LIKE")) {
            like(i);
        } else if (isWord(t, "DELETE")) {
            deleteStar(i);
        }
    }

    // SELECT [DISTINCT|ALL|DISTINCTROW] TOP n: remembers n for the end of this SELECT.
    void top(size_t select)
    {
        // One DISTINCT, ALL or DISTINCTROW may stand between SELECT and TOP.
        size_t i = next(select);
        if (i < tokens_.size() && (isWord(tokens_[i], "DISTINCT") || isWord(tokens_[i], "ALL") ||
                                   isWord(tokens_[i], "DISTINCTROW")))
            i = next(i);
        if (i >= tokens_.size() || !isWord(tokens_[i], "TOP"))
            return;
        const size_t count = next(i);
        // The count must be a Number token made only of digits, so TOP 5.5 and TOP 1e2 are
        // refused.
        if (count >= tokens_.size() || tokens_[count].kind != TokenKind::Number ||
            tokens_[count].text.find_first_not_of("0123456789") != std::string::npos)
            refuse("TOP must be followed by a whole number of rows");
        if (nextIs(count, "PERCENT") || (next(count) < tokens_.size() && isWord(tokens_[next(count)], "PERCENT")))
            refuse("TOP n PERCENT is not supported");
        if (unionDepths_.count(depth_))
            refuse("TOP is not supported in a SELECT that is part of a UNION");
        // Worked example: SELECT TOP 5 * FROM t records limits_[0] = "5". It then drops TOP and 5
        // along with the blanks after them, which leaves SELECT * FROM t, and later adds LIMIT 5
        // at the end.
        limits_[depth_] = tokens_[count].text;
        dropWithSpace(i);
        dropWithSpace(count);
    }

    // Ends the SELECTs at depth >= `depth` before token `at` with their LIMIT.
    void closeSelectsDownTo(size_t depth, size_t at)
    {
        // lower_bound(depth) reaches every recorded depth at or above depth; each LIMIT is written
        // once and then erased.
        for (auto it = limits_.lower_bound(depth); it != limits_.end();) {
            // On a line of its own: the statement may end in a -- comment.
            const std::string limit = "\nLIMIT " + it->second + "\n";
            // The LIMIT is put in front of the closing token's text, so it sits before that ")" or
            // ";".
            if (at < out_.size())
                out_[at] = limit + out_[at];
            else
                trailing_ += limit;
            it = limits_.erase(it);
        }
        // Union marks at these depths end with their SELECTs, so a later SELECT at the same depth
        // may use TOP again.
        for (auto it = unionDepths_.lower_bound(depth); it != unionDepths_.end();)
            it = unionDepths_.erase(it);
    }

    void like(size_t i)
    {
        // Only a literal pattern right after LIKE is translated. rewriteAhead stores it so the
        // main loop does not quote it a second time as a string.
        const size_t pattern = next(i);
        if (pattern >= tokens_.size() ||
            (tokens_[pattern].kind != TokenKind::String && tokens_[pattern].kind != TokenKind::DoubleQuoted))
            return;  // a pattern computed at run time is taken as SQLite's
        bool needsEscape = false;
        std::string sqlitePattern = quoted(likePattern(tokenContent(tokens_[pattern]), needsEscape), '\'');
        const size_t after = next(pattern);
        if (after < tokens_.size() && isWord(tokens_[after], "ESCAPE"))
            refuse("LIKE ... ESCAPE is not Jet SQL; write [*] or [?] for a literal * or ?");
        // For example, '50%' becomes '50\%' ESCAPE '\', while 'A*B?' becomes 'A%B_' with no ESCAPE
        // clause.
        if (needsEscape)
            sqlitePattern += " ESCAPE '\\'";
        rewriteAhead(pattern, std::move(sqlitePattern));
    }

    // DELETE * FROM t, DELETE t.* FROM t: SQLite names no columns there.
    void deleteStar(size_t i)
    {
        std::vector<size_t> between;
        size_t j = next(i);
        while (j < tokens_.size() && !isWord(tokens_[j], "FROM")) {
            between.push_back(j);
            j = next(j);
        }
        // Acts only when FROM follows and the last token before it is *. Then everything between
        // DELETE and FROM is blanked, except the token just before FROM, which becomes one space;
        // DELETE t.* FROM t gives DELETE FROM t.
        if (j < tokens_.size() && !between.empty() && tokens_[between.back()].text == "*")
            for (size_t k = i + 1; k < j; ++k)
                rewriteAhead(k, k + 1 == j ? " " : "");
    }

    std::vector<Token> tokens_;
    std::vector<std::string> out_;
    // True for tokens whose output was set ahead of the main loop.
    std::vector<bool> done_;
    std::map<size_t, std::string> limits_;  // depth of a SELECT with TOP -> its row count
    // Depths where UNION, EXCEPT or INTERSECT has appeared since that depth was last closed; only
    // the keys are used.
    std::map<size_t, bool> unionDepths_;
    // The number of "(" tokens not yet closed.
    size_t depth_ = 0;
    // LIMIT clauses for SELECTs still open at the end of the input; they are appended after all
    // tokens.
    std::string trailing_;
};

}  // namespace

std::string translateJetSql(std::string_view jetSql)
{
    return Rewriter(tokenizeJetSql(jetSql)).run();
}

std::string leadingKeyword(std::string_view jetSql)
{
    // The whole statement is still tokenized here, so an unclosed string or comment throws even
    // when only the first keyword is wanted.
    return Rewriter(tokenizeJetSql(jetSql)).leading();
}

}  // namespace morvik::jet::sql
