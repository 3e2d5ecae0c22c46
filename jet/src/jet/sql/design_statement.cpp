/*
 * Parses the design statements the engine can run into DesignStatement values: CREATE TABLE,
 * CREATE [UNIQUE] INDEX, DROP TABLE, DROP INDEX, and ALTER TABLE … ALTER COLUMN … SET or DROP
 * DEFAULT. Parser turns the dialect's tokens into a cursor with readers for words, symbols, names,
 * numbers and raw expression text. Each parse function moves through it from left to right and
 * throws through malformed at the first token it does not expect. isDesignStatement looks only at
 * the first word, while parseDesignStatement reads the whole statement and, for CREATE TABLE, also
 * checks the column names and keys.
 */
#include "jet/sql/design_statement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "jet/error.h"
#include "jet/sql/dialect_tokens.h"

namespace morvik::jet::sql {

namespace {

// Every syntax or limit error is reported as Unsupported, the same kind as a feature the engine
// lacks.
[[noreturn]] void malformed(const std::string& message)
{
    throw Error(ErrorKind::Unsupported, message);
}

// Upper-cases each byte with std::toupper, for the type lookup and for the duplicate-name and key
// checks, which ignore case.
std::string upper(std::string text)
{
    for (char& c : text)
        c = (char)std::toupper((unsigned char)c);
    return text;
}

// autoNumber marks the counter synonyms, which are Long columns that number themselves.
struct TypeName {
    const char* name;
    ColumnType type;
    bool autoNumber = false;
};

// The type names Jet SQL accepts, with their synonyms. INTEGER is the 32-bit
// Long in Jet SQL; TEXT without a size is Text(255), as in Access's SQL view.
constexpr TypeName kTypeNames[] = {
    {"TEXT", ColumnType::Text},          {"VARCHAR", ColumnType::Text},      {"CHAR", ColumnType::Text},
    {"CHARACTER", ColumnType::Text},     {"STRING", ColumnType::Text},       {"NVARCHAR", ColumnType::Text},
    {"ALPHANUMERIC", ColumnType::Text},  {"MEMO", ColumnType::Memo},         {"LONGTEXT", ColumnType::Memo},
    {"LONGCHAR", ColumnType::Memo},      {"NOTE", ColumnType::Memo},         {"NTEXT", ColumnType::Memo},
    {"BYTE", ColumnType::Byte},          {"TINYINT", ColumnType::Byte},      {"INTEGER1", ColumnType::Byte},
    {"SHORT", ColumnType::Integer},      {"SMALLINT", ColumnType::Integer},  {"INTEGER2", ColumnType::Integer},
    {"LONG", ColumnType::Long},          {"INT", ColumnType::Long},          {"INTEGER", ColumnType::Long},
    {"INTEGER4", ColumnType::Long},      {"SINGLE", ColumnType::Single},     {"REAL", ColumnType::Single},
    {"FLOAT4", ColumnType::Single},      {"IEEESINGLE", ColumnType::Single}, {"DOUBLE", ColumnType::Double},
    {"FLOAT", ColumnType::Double},       {"FLOAT8", ColumnType::Double},     {"IEEEDOUBLE", ColumnType::Double},
    {"NUMBER", ColumnType::Double},      {"CURRENCY", ColumnType::Currency}, {"MONEY", ColumnType::Currency},
    {"DATETIME", ColumnType::DateTime},  {"DATE", ColumnType::DateTime},     {"TIME", ColumnType::DateTime},
    {"TIMESTAMP", ColumnType::DateTime}, {"YESNO", ColumnType::Boolean},     {"BIT", ColumnType::Boolean},
    {"LOGICAL", ColumnType::Boolean},    {"LOGICAL1", ColumnType::Boolean},  {"BOOLEAN", ColumnType::Boolean},
    {"BINARY", ColumnType::Binary},      {"VARBINARY", ColumnType::Binary},  {"LONGBINARY", ColumnType::Ole},
    {"OLEOBJECT", ColumnType::Ole},      {"GENERAL", ColumnType::Ole},       {"IMAGE", ColumnType::Ole},
    {"GUID", ColumnType::Guid},          {"UNIQUEIDENTIFIER", ColumnType::Guid},
    {"DECIMAL", ColumnType::Numeric},    {"NUMERIC", ColumnType::Numeric},   {"DEC", ColumnType::Numeric},
    {"COUNTER", ColumnType::Long, true}, {"AUTOINCREMENT", ColumnType::Long, true},
    {"IDENTITY", ColumnType::Long, true},
};

// Limits for sizes in parentheses; p.number allows values up to and including these, so TEXT(255)
// passes and TEXT(256) is refused.
constexpr uint16_t kMaxTextLength = 255;
constexpr uint16_t kMaxBinaryLength = 510;
constexpr uint8_t kMaxDecimalPrecision = 28;

// A cursor over the statement's tokens, blanks and comments left out.
class Parser {
public:
    // Blank and comment tokens are gathered into the text stored before the next real token, so
    // expressionUntil can rebuild an expression with its spacing; blanks after the last token are
    // dropped.
    explicit Parser(std::string_view sql)
    {
        std::string space;
        for (Token& token : tokenizeJetSql(sql)) {
            if (token.kind == TokenKind::Space) {
                space += token.text;
                continue;
            }
            tokens_.push_back(std::move(token));
            spaceBefore_.push_back(std::exchange(space, {}));
        }
    }

    bool atEnd() const { return pos_ >= tokens_.size(); }
    // Gives null at or past the end instead of throwing, so each caller checks.
    const Token* peek(size_t ahead = 0) const
    {
        return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr;
    }

    // Advances only on a match, so a failed accept leaves the cursor where it was for the next
    // alternative.
    bool acceptWord(std::string_view word)
    {
        if (const Token* t = peek(); t && isWord(*t, word)) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expectWord(std::string_view word)
    {
        if (!acceptWord(word))
            malformed("expected " + std::string(word) + " " + where());
    }
    bool acceptSymbol(std::string_view symbol)
    {
        // The symbol's text must match exactly.
        if (const Token* t = peek(); t && t->kind == TokenKind::Symbol && t->text == symbol) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expectSymbol(std::string_view symbol)
    {
        if (!acceptSymbol(symbol))
            malformed("expected \"" + std::string(symbol) + "\" " + where());
    }

    // A name: a plain word, [bracketed] or `backquoted`.
    std::string name(const char* what)
    {
        // Bracketed and backquoted names are unwrapped by tokenContent, while a plain word is used
        // as it stands; every name then goes through checkName.
        const Token* t = peek();
        if (!t || (t->kind != TokenKind::Word && t->kind != TokenKind::Bracketed &&
                   t->kind != TokenKind::Backquoted))
            malformed(std::string("expected ") + what + " " + where());
        ++pos_;
        std::string text = t->kind == TokenKind::Word ? t->text : tokenContent(*t);
        checkName(text, what);
        return text;
    }

    unsigned number(const char* what, unsigned maximum)
    {
        const Token* t = peek();
        unsigned value = 0;
        // The token must parse as an unsigned number all the way to its end, so text such as 1.5
        // is refused.
        if (!t || t->kind != TokenKind::Number ||
            std::from_chars(t->text.data(), t->text.data() + t->text.size(), value).ptr !=
                t->text.data() + t->text.size())
            malformed(std::string("expected ") + what + " " + where());
        if (value > maximum)
            malformed(std::string(what) + " " + t->text + " is more than " + std::to_string(maximum));
        // The token is consumed only once it passes both checks.
        ++pos_;
        return value;
    }

    // The text of the tokens up to (not including) a top-level comma,
    // semicolon, closing parenthesis or one of the words in `stops`, as the
    // statement has it.
    std::string expressionUntil(std::initializer_list<std::string_view> stops)
    {
        // Tracking parenthesis depth lets commas and stop words inside a call belong to the
        // expression. In DEFAULT Format(Now(), "yyyy") NOT NULL the text takes the inner comma and
        // stops before NOT. An unmatched closing parenthesis, such as the end of the column list,
        // also ends it.
        std::string text;
        int depth = 0;
        while (const Token* t = peek()) {
            if (t->kind == TokenKind::Symbol) {
                if (t->text == "(")
                    ++depth;
                else if (t->text == ")") {
                    if (depth == 0)
                        break;
                    --depth;
                } else if ((t->text == "," || t->text == ";") && depth == 0)
                    break;
            }
            if (depth == 0 && std::any_of(stops.begin(), stops.end(),
                                          [&](std::string_view w) { return isWord(*t, w); }))
                break;
            // The blanks and comments seen before each token, comments included, are put back
            // between tokens but not before the first one, so the text has no leading space.
            if (!text.empty())
                text += spaceBefore_[pos_];
            text += t->text;
            ++pos_;
        }
        return text;
    }

    std::string where() const
    {
        // Used in error messages to name the token the parser stopped at.
        const Token* t = peek();
        return t ? "at \"" + t->text + "\"" : "at the end of the statement";
    }

    void expectEnd()
    {
        // One trailing semicolon is allowed, and anything after it is an error.
        acceptSymbol(";");
        if (!atEnd())
            malformed("unexpected \"" + peek()->text + "\" after the end of the statement");
    }

private:
    // Names Jet accepts: 1 to 64 characters, no leading blank, none of . ! ` [ ]
    // and no control characters.
    static void checkName(const std::string& name, const char* what)
    {
        // An empty name, or one starting with a space, is refused before the character checks.
        if (name.empty() || name.front() == ' ')
            malformed(std::string(what) + " \"" + name + "\" is not a valid name");
        size_t characters = 0;
        for (unsigned char c : name) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the
            // limit counts characters: 64 two-byte letters (128 bytes) pass.
            if ((c & 0xc0) != 0x80)
                ++characters;
            if (c < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']')
                malformed(std::string(what) + " \"" + name + "\" may not contain . ! ` [ ] or control characters");
        }
        if (characters > 64)
            malformed(std::string(what) + " \"" + name + "\" is longer than 64 characters");
    }

    std::vector<Token> tokens_;
    std::vector<std::string> spaceBefore_;  // the blanks and comments before each token
    size_t pos_ = 0;
};

void parseType(Parser& p, ColumnSpec& column)
{
    const Token* t = p.peek();
    if (!t || t->kind != TokenKind::Word)
        malformed("expected the type of column \"" + column.name + "\" " + p.where());
    // The type word is upper-cased and looked up in kTypeNames; the defaults set below stand until
    // a size in parentheses replaces them.
    const std::string word = upper(t->text);
    const auto found = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                    [&](const TypeName& n) { return word == n.name; });
    if (found == std::end(kTypeNames))
        malformed("\"" + t->text + "\" is not a type (column \"" + column.name + "\")");
    p.acceptWord(word);
    column.type = found->type;
    column.autoNumber = found->autoNumber;
    if (column.type == ColumnType::Text)
        column.length = kMaxTextLength;
    if (column.type == ColumnType::Binary)
        column.length = 255;
    if (column.type == ColumnType::Numeric) {
        column.precision = 18;
        column.scale = 0;
    }

    // With no parenthesis the defaults stand: TEXT is Text(255), BINARY is 255 and DECIMAL is
    // DECIMAL(18,0).
    if (!p.acceptSymbol("("))
        return;
    switch (column.type) {
    case ColumnType::Text:
        column.length = (uint16_t)p.number("the size of a text column", kMaxTextLength);
        if (column.length == 0)
            malformed("the size of text column \"" + column.name + "\" must be at least 1");
        break;
    case ColumnType::Binary:
        column.length = (uint16_t)p.number("the size of a binary column", kMaxBinaryLength);
        if (column.length == 0)
            malformed("the size of binary column \"" + column.name + "\" must be at least 1");
        break;
    case ColumnType::Numeric:
        column.precision = (uint8_t)p.number("the precision of a decimal column", kMaxDecimalPrecision);
        if (column.precision == 0)
            malformed("the precision of decimal column \"" + column.name + "\" must be at least 1");
        // The scale defaults to 0 and may not exceed the precision: DECIMAL(10,4) gives precision
        // 10 and scale 4, while DECIMAL(10,11) is refused.
        column.scale = 0;
        if (p.acceptSymbol(","))
            column.scale = (uint8_t)p.number("the scale of a decimal column", column.precision);
        break;
    // Among the other types only autonumbers take parentheses, and their two numbers must both be
    // 1, so COUNTER(1,1) means the same as COUNTER.
    default:
        if (!column.autoNumber)
            malformed("type " + word + " of column \"" + column.name + "\" takes no size");
        // COUNTER(seed, increment): only the usual start is supported.
        if (p.number("the first number of an autonumber column", 0xffffffffu) != 1 || !p.acceptSymbol(",") ||
            p.number("the step of an autonumber column", 0xffffffffu) != 1)
            malformed("autonumber column \"" + column.name + "\" can only count from 1 in steps of 1");
        break;
    }
    p.expectSymbol(")");
}

std::vector<KeyColumn> keyColumns(Parser& p, bool allowOrder)
{
    // The do-while always reads at least one name, so an empty () is refused as a missing column
    // name; the 10-column limit is checked only after the closing parenthesis.
    std::vector<KeyColumn> columns;
    p.expectSymbol("(");
    do {
        KeyColumn column{p.name("a column name"), true};
        // Only CREATE INDEX allows ASC or DESC; in table constraints those words are not accepted.
        if (allowOrder) {
            if (p.acceptWord("DESC"))
                column.ascending = false;
            else
                p.acceptWord("ASC");
        }
        columns.push_back(std::move(column));
    } while (p.acceptSymbol(","));
    p.expectSymbol(")");
    if (columns.size() > 10)
        malformed("an index can have at most 10 columns");
    return columns;
}

// PRIMARY KEY / UNIQUE after an optional CONSTRAINT name; false when neither follows.
bool parseConstraintKind(Parser& p, IndexSpec& index)
{
    if (p.acceptWord("PRIMARY")) {
        p.expectWord("KEY");
        // A primary key also sets unique and required.
        index.primaryKey = index.unique = index.required = true;
        return true;
    }
    if (p.acceptWord("UNIQUE")) {
        index.unique = true;
        return true;
    }
    // These words are recognised only so they can be refused with a clear message, whether after a
    // column or as a table constraint.
    if (p.acceptWord("REFERENCES") || p.acceptWord("FOREIGN") || p.acceptWord("CHECK"))
        malformed("foreign keys and check constraints are not supported");
    return false;
}

void parseColumn(Parser& p, CreateTable& table)
{
    ColumnSpec column;
    column.name = p.name("a column name");
    parseType(p, column);
    // Column options may come in any order and any number; the loop ends at the first word that is
    // none of them and leaves it for the caller.
    for (;;) {
        // A fresh IndexSpec is used for each option, and only options that set unique add an
        // index, on this column alone and ascending.
        IndexSpec index;
        if (p.acceptWord("NOT")) {
            p.expectWord("NULL");
            column.notNull = true;
        } else if (p.acceptWord("NULL")) {
            column.notNull = false;
        } else if (p.acceptWord("DEFAULT")) {
            // The default runs up to a top-level comma, semicolon or closing parenthesis, or to
            // one of these words, so in DEFAULT 0 NOT NULL the NOT NULL is still read as an
            // option.
            column.defaultExpression = p.expressionUntil({"NOT", "NULL", "PRIMARY", "UNIQUE", "CONSTRAINT",
                                                          "REFERENCES"});
            if (column.defaultExpression->empty())
                malformed("the default of column \"" + column.name + "\" is missing");
        } else if (p.acceptWord("CONSTRAINT")) {
            index.name = p.name("a constraint name");
            if (!parseConstraintKind(p, index))
                malformed("expected PRIMARY KEY or UNIQUE " + p.where());
        } else if (!parseConstraintKind(p, index)) {
            break;
        }
        // A second PRIMARY KEY option adds a second primary-key index, which the count in
        // parseCreateTable then refuses.
        if (index.unique) {
            index.columns = {{column.name, true}};
            table.indexes.push_back(std::move(index));
        }
    }
    table.columns.push_back(std::move(column));
}

CreateTable parseCreateTable(Parser& p)
{
    CreateTable statement;
    statement.table = p.name("a table name");
    p.expectSymbol("(");
    do {
        IndexSpec index;
        if (p.acceptWord("CONSTRAINT")) {
            index.name = p.name("a constraint name");
            if (!parseConstraintKind(p, index))
                malformed("expected PRIMARY KEY or UNIQUE " + p.where());
        } else if (const Token* t = p.peek(), *next = p.peek(1);
                   t && next && ((isWord(*t, "PRIMARY") && isWord(*next, "KEY")) ||
                                 (isWord(*t, "UNIQUE") && next->kind == TokenKind::Symbol))) {
            // A table constraint without a name; a column named "Unique" is
            // followed by its type instead.
            parseConstraintKind(p, index);
        } else {
            // Anything else is a column definition; continue jumps to the while test and skips the
            // key-column list.
            parseColumn(p, statement);
            continue;
        }
        index.columns = keyColumns(p, false);
        statement.indexes.push_back(std::move(index));
    } while (p.acceptSymbol(","));
    p.expectSymbol(")");
    p.expectEnd();

    // These checks run only after the closing parenthesis and the statement's end have been read.
    if (statement.columns.empty())
        malformed("a table needs at least one column");
    if (statement.columns.size() > 255)
        malformed("a table can have at most 255 columns");
    // Names are compared upper-cased, so Name and NAME count as the same column.
    for (size_t i = 0; i < statement.columns.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (upper(statement.columns[i].name) == upper(statement.columns[j].name))
                malformed("column \"" + statement.columns[i].name + "\" is defined twice");
    // Primary keys from column options and from table constraints are counted together.
    const auto primaryKeys = std::count_if(statement.indexes.begin(), statement.indexes.end(),
                                           [](const IndexSpec& index) { return index.primaryKey; });
    if (primaryKeys > 1)
        malformed("a table can have only one primary key");
    // Each key column must name a defined column, compared without regard to case; keys from
    // column options name their own column.
    for (const IndexSpec& index : statement.indexes)
        for (const KeyColumn& key : index.columns)
            if (std::none_of(statement.columns.begin(), statement.columns.end(),
                             [&](const ColumnSpec& c) { return upper(c.name) == upper(key.name); }))
                malformed("the key names column \"" + key.name + "\", which the table does not have");
    return statement;
}

CreateIndex parseCreateIndex(Parser& p, bool unique)
{
    CreateIndex statement;
    // UNIQUE was already read by the caller; PRIMARY under WITH also sets unique and required.
    statement.index.unique = unique;
    statement.index.name = p.name("an index name");
    p.expectWord("ON");
    statement.table = p.name("a table name");
    statement.index.columns = keyColumns(p, true);
    if (p.acceptWord("WITH")) {
        do {
            if (p.acceptWord("PRIMARY")) {
                statement.index.primaryKey = statement.index.unique = statement.index.required = true;
            } else if (p.acceptWord("DISALLOW")) {
                p.expectWord("NULL");
                statement.index.required = true;
            } else if (p.acceptWord("IGNORE")) {
                p.expectWord("NULL");
                statement.index.ignoreNulls = true;
            } else {
                malformed("expected PRIMARY, DISALLOW NULL or IGNORE NULL " + p.where());
            }
        } while (p.acceptWord("AND") || p.acceptSymbol(","));
    }
    p.expectEnd();
    return statement;
}

SetColumnDefault parseAlterTable(Parser& p)
{
    SetColumnDefault statement;
    statement.table = p.name("a table name");
    if (!p.acceptWord("ALTER")) {
        if (p.acceptWord("ADD") || p.acceptWord("DROP"))
            malformed("ALTER TABLE can only change a column's default here (ALTER COLUMN … SET DEFAULT)");
        malformed("expected ALTER COLUMN " + p.where());
    }
    // The word COLUMN is optional.
    p.acceptWord("COLUMN");
    statement.column = p.name("a column name");
    if (p.acceptWord("SET")) {
        p.expectWord("DEFAULT");
        // With no stop words, the default runs up to the first top-level comma, semicolon or
        // unmatched closing parenthesis; anything left after it except one semicolon is refused,
        // with its own message.
        statement.expression = p.expressionUntil({});
        if (statement.expression->empty())
            malformed("the default is missing after SET DEFAULT");
        p.acceptSymbol(";");
        if (!p.atEnd())
            malformed("unexpected \"" + p.peek()->text + "\" in the default");
    } else if (p.acceptWord("DROP")) {
        p.expectWord("DEFAULT");
        p.expectEnd();
    } else {
        malformed("only SET DEFAULT and DROP DEFAULT can change a column here, not \"" +
                  (p.atEnd() ? std::string() : p.peek()->text) + "\"");
    }
    return statement;
}

}  // namespace

bool isDesignStatement(std::string_view jetSql)
{
    // Only the first word decides, so CREATE VIEW still counts here and is refused later by
    // parseDesignStatement; an Error while tokenizing means the text is not treated as a design
    // statement.
    try {
        Parser p(jetSql);
        return p.acceptWord("CREATE") || p.acceptWord("ALTER") || p.acceptWord("DROP");
    } catch (const Error&) {
        return false;
    }
}

DesignStatement parseDesignStatement(std::string_view jetSql)
{
    Parser p(jetSql);
    if (p.acceptWord("CREATE")) {
        if (p.acceptWord("TABLE"))
            return parseCreateTable(p);
        // UNIQUE is optional before INDEX; after CREATE UNIQUE any word other than INDEX is
        // refused.
        const bool unique = p.acceptWord("UNIQUE");
        if (p.acceptWord("INDEX"))
            return parseCreateIndex(p, unique);
        malformed("only CREATE TABLE and CREATE [UNIQUE] INDEX are supported, not CREATE " +
                  (p.atEnd() ? std::string() : p.peek()->text));
    }
    if (p.acceptWord("DROP")) {
        if (p.acceptWord("TABLE")) {
            DropTable statement{p.name("a table name")};
            p.expectEnd();
            return statement;
        }
        if (p.acceptWord("INDEX")) {
            DropIndex statement;
            statement.index = p.name("an index name");
            p.expectWord("ON");
            statement.table = p.name("a table name");
            p.expectEnd();
            return statement;
        }
        malformed("only DROP TABLE and DROP INDEX are supported");
    }
    if (p.acceptWord("ALTER")) {
        p.expectWord("TABLE");
        return parseAlterTable(p);
    }
    // malformed never returns, so no value is needed after it.
    malformed("not a CREATE, ALTER or DROP statement");
}

}  // namespace morvik::jet::sql
