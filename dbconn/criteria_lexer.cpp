/*
 * Splits criteria text into tokens in one pass. Lexer skips whitespace, picks a reader from the
 * first character of each token, and moves pos_ past whatever that reader consumed. run then
 * records each token's exact source slice, from its position up to pos_, and ends the list with an
 * End token. Any failure throws DbError with a 1-based position. Keywords come out as bare names.
 */
#include "dbconn/criteria_lexer.h"

#include "dbconn/db_error.h"

namespace morvik {

namespace {

// Being noreturn lets next() and the other readers end on a call to fail without returning a
// token.
[[noreturn]] void fail(const QString& message)
{
    throw DbError(message.toStdString());
}

CriteriaToken makeToken(CriteriaToken::Kind kind, const QString& text, int position)
{
    CriteriaToken token;
    token.kind = kind;
    token.text = text;
    token.position = position;
    return token;
}

// Numbers are written in ASCII digits; a full-width digit is refused rather
// than read as something else.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool startsName(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool continuesName(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

class Lexer {
public:
    explicit Lexer(const QString& text) : text_(text) {}

    std::vector<CriteriaToken> run()
    {
        std::vector<CriteriaToken> tokens;
        for (;;) {
            while (pos_ < text_.size() && text_[pos_].isSpace())
                ++pos_;
            if (pos_ >= text_.size()) {
                tokens.push_back(makeToken(CriteriaToken::Kind::End, {}, int(pos_)));
                return tokens;
            }
            CriteriaToken token = next();
            // This must run after next(), because only then does pos_ mark the end of the token.
            token.source = text_.mid(token.position, pos_ - token.position);
            tokens.push_back(std::move(token));
        }
    }

private:
    // Returns a null QChar past the end, so lookahead never reads outside the text.
    QChar at(qsizetype i) const { return i < text_.size() ? text_[i] : QChar(); }

    CriteriaToken next()
    {
        const int start = int(pos_);
        // run guarantees that pos_ < size here.
        const QChar c = text_[pos_];
        if (c == u'\'' || c == u'"')
            return quoted(c);
        if (c == u'#')
            return date();
        if (c == u'[')
            return bracketName();
        if (c == u'(' || c == u')') {
            ++pos_;
            return makeToken(c == u'(' ? CriteriaToken::Kind::OpenParen : CriteriaToken::Kind::CloseParen, QString(c), start);
        }
        if (c == u'=' || c == u'<' || c == u'>')
            return comparison();
        // A sign, '.' or '$' starts a number; number() rejects forms such as -x.
        if (isDigit(c) || c == u'.' || c == u'-' || c == u'+' || c == u'$')
            return number();
        if (startsName(c)) {
            // continuesName accepts any Unicode letter or number, so a name may contain digits
            // that are not ASCII, while a number cannot.
            while (pos_ < text_.size() && continuesName(text_[pos_]))
                ++pos_;
            return makeToken(CriteriaToken::Kind::BareName, text_.mid(start, pos_ - start), start);
        }
        fail(QStringLiteral("Unexpected character '%1' %2").arg(c).arg(positionText(start)));
    }

    // Quotes inside are written twice: 'it''s'.
    CriteriaToken quoted(QChar quote)
    {
        const int start = int(pos_);
        QString contents;
        // The loop begins one character past the opening quote.
        for (++pos_;; ++pos_) {
            if (pos_ >= text_.size())
                fail(QStringLiteral("Unterminated text starting %1; close it with %2").arg(positionText(start), quote));
            if (text_[pos_] == quote) {
                // For a doubled quote, the first one is skipped and the second is appended, so
                // 'it''s' gives it's.
                if (at(pos_ + 1) != quote)
                    break;
                ++pos_;
            }
            contents += text_[pos_];
        }
        // Steps past the closing quote.
        ++pos_;
        return makeToken(CriteriaToken::Kind::Text, contents, start);
    }

    CriteriaToken date()
    {
        const int start = int(pos_);
        // A date cannot contain '#'. Its contents are kept unchecked here.
        const qsizetype close = text_.indexOf(u'#', start + 1);
        if (close < 0)
            fail(QStringLiteral("Unterminated date starting %1; close it with #").arg(positionText(start)));
        pos_ = close + 1;
        return makeToken(CriteriaToken::Kind::Date, text_.mid(start + 1, close - start - 1), start);
    }

    CriteriaToken bracketName()
    {
        const int start = int(pos_);
        const qsizetype close = text_.indexOf(u']', start + 1);
        if (close < 0)
            fail(QStringLiteral("Missing ']' for the field name starting %1").arg(positionText(start)));
        const QString name = text_.mid(start + 1, close - start - 1);
        // Only a blank name is refused; any other name is kept untrimmed.
        if (name.trimmed().isEmpty())
            fail(QStringLiteral("Empty field name in brackets %1").arg(positionText(start)));
        pos_ = close + 1;
        return makeToken(CriteriaToken::Kind::BracketName, name, start);
    }

    CriteriaToken comparison()
    {
        const int start = int(pos_);
        const QChar first = text_[pos_++];
        const QChar second = at(pos_);
        // Only <>, <= and >= join into one operator, so => lexes as '=' followed by '>'.
        if ((first == u'<' && (second == u'>' || second == u'=')) || (first == u'>' && second == u'='))
            ++pos_;
        return makeToken(CriteriaToken::Kind::Operator, text_.mid(start, pos_ - start), start);
    }

    // [sign] [$] digits [. digits] [e [sign] digits]; no arithmetic exists in
    // the language, so a sign can only belong to a number.
    CriteriaToken number()
    {
        const int start = int(pos_);
        QString digits;
        // The sign is kept in the token text, while '$' is dropped.
        if (text_[pos_] == u'-' || text_[pos_] == u'+')
            digits += text_[pos_++];
        if (at(pos_) == u'$')
            ++pos_;
        const qsizetype mantissaStart = pos_;
        bool sawDigit = false;
        while (isDigit(at(pos_))) {
            digits += text_[pos_++];
            sawDigit = true;
        }
        if (at(pos_) == u'.') {
            digits += text_[pos_++];
            while (isDigit(at(pos_))) {
                digits += text_[pos_++];
                sawDigit = true;
            }
        }
        if (!sawDigit) {
            // A sign alone is not a number at all; '.' or '$' alone is a broken one.
            if (pos_ == mantissaStart && text_[start] != u'.' && text_[start] != u'$')
                fail(QStringLiteral("Unexpected character '%1' %2").arg(text_[start]).arg(positionText(start)));
            fail(QStringLiteral("Malformed number %1").arg(positionText(start)));
        }
        if ((at(pos_) == u'e' || at(pos_) == u'E')) {
            qsizetype exponent = pos_ + 1;
            if (at(exponent) == u'-' || at(exponent) == u'+')
                ++exponent;
            // An 'e' with no digits after it is not consumed, so the check below then rejects 1e,
            // because 'e' continues a name.
            if (isDigit(at(exponent))) {
                digits += text_.mid(pos_, exponent - pos_);
                pos_ = exponent;
                while (isDigit(at(pos_)))
                    digits += text_[pos_++];
            }
        }
        // Rejects forms such as 12abc or 1.2.3; the message quotes the text up to and including
        // the offending character.
        if (continuesName(at(pos_)) || at(pos_) == u'.')
            fail(QStringLiteral("Malformed number '%1' %2")
                     .arg(text_.mid(start, pos_ - start + 1), positionText(start)));
        return makeToken(CriteriaToken::Kind::Number, digits, start);
    }

    // text_ is a reference, so the Lexer must not outlive the string; tokenizeCriteria uses it
    // only within the call.
    const QString& text_;
    qsizetype pos_ = 0;
};

}  // namespace

QString positionText(int offset)
{
    // Example: offset 0 reads as "at position 1".
    return QStringLiteral("at position %1").arg(offset + 1);
}

std::vector<CriteriaToken> tokenizeCriteria(const QString& text)
{
    return Lexer(text).run();
}

}  // namespace morvik
