// jettool insert, set and delete: row writes through the engine's editor, for
// maintainers. Values are given as one JSON object in the form `dump` prints
// them: numbers, true/false, null, and strings (text; exact numbers; dates
// "YYYY-MM-DD HH:MM:SS"; GUIDs "{...}"; binary as hex).
#include <cctype>
#include <cstdio>
#include <string>

#include "commands.h"
#include "open_options.h"
#include "jet/rows/text_codec.h"
#include "jet/writing/database_editor.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"

namespace morvik::jettool {

namespace {

using jet::Error;
using jet::ErrorKind;

// Every malformed value below is reported as an Unsupported error whose message starts with
// "values: ", so one kind of error covers all bad value text.
Error bad(const std::string& why)
{
    return Error(ErrorKind::Unsupported, "values: " + why);
}

// A JSON value: its kind and its text (strings unescaped, numbers as written).
struct JsonScalar {
    // Null and Bool keep their literal word in text ("null", "true", "false"); Number keeps the
    // digits exactly as typed so that number() can choose between Decimal and double.
    enum Kind { Null, Bool, Number, String } kind = Null;
    std::string text;
};

// Parses one flat JSON object whose members are all scalars; an object or array as a value reaches
// scalar() as an empty word and is rejected. Members come back in written order with duplicates
// kept, and parsing stops at the closing brace without reading what follows.
class JsonObjectReader {
public:
    explicit JsonObjectReader(std::string_view text) : text_(text) {}

    std::vector<std::pair<std::string, JsonScalar>> read()
    {
        std::vector<std::pair<std::string, JsonScalar>> members;
        expect('{');
        if (peek() == '}') {
            ++at_;
            return members;
        }
        for (;;) {
            std::string key = string();
            expect(':');
            members.emplace_back(std::move(key), scalar());
            if (peek() == ',') {
                ++at_;
                continue;
            }
            expect('}');
            return members;
        }
    }

private:
    // Skips whitespace and throws at the end of the text, so every caller that needs one more
    // character reports a cut-off object instead of reading past the end.
    char peek()
    {
        while (at_ < text_.size() && std::isspace(uint8_t(text_[at_])))
            ++at_;
        if (at_ >= text_.size())
            throw bad("the JSON object ends early");
        return text_[at_];
    }
    void expect(char c)
    {
        if (peek() != c)
            throw bad(std::string("expected '") + c + "' at offset " + std::to_string(at_));
        ++at_;
    }
    uint32_t hex4()
    {
        if (at_ + 4 > text_.size())
            throw bad("a \\u escape ends early");
        uint32_t value = uint32_t(std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16));
        at_ += 4;
        return value;
    }
    std::string string()
    {
        expect('"');
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                break;
            char e = text_[at_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                uint32_t cp = hex4();
                if (cp >= 0xd800 && cp < 0xdc00 && text_.substr(at_, 2) == "\\u") {
                    at_ += 2;
                    cp = 0x10000 + ((cp - 0xd800) << 10) + (hex4() - 0xdc00);
                }
                jet::appendUtf8(out, cp);
                break;
            }
            default: out += e;
            }
        }
        expect('"');
        return out;
    }
    // Anything that is not a string is read as a run of letters, digits, '-', '+' and '.', then
    // sorted by that word: "null", "true" or "false", or a number when it starts with a digit or
    // '-'. A word such as "1.2.3" still counts as a Number here and is checked later by number().
    JsonScalar scalar()
    {
        char c = peek();
        if (c == '"')
            return {JsonScalar::String, string()};
        size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(uint8_t(text_[at_])) || text_[at_] == '-' || text_[at_] == '+' ||
                                      text_[at_] == '.'))
            ++at_;
        std::string word(text_.substr(start, at_ - start));
        if (word == "null")
            return {JsonScalar::Null, word};
        if (word == "true" || word == "false")
            return {JsonScalar::Bool, word};
        if (!word.empty() && (std::isdigit(uint8_t(word[0])) || word[0] == '-'))
            return {JsonScalar::Number, word};
        throw bad("unexpected '" + word + "' at offset " + std::to_string(start));
    }

    std::string_view text_;
    size_t at_ = 0;
};

// Exact numbers stay exact: a plain decimal text becomes a Decimal, an
// exponent form a double.
jet::Value number(const std::string& text)
{
    // An exponent goes to std::stod, so "1e3" becomes the double 1000; any other number text must
    // come back from evaluateDefaultValue as a Decimal, so "12.50" is kept as a Decimal instead of
    // a double.
    if (text.find_first_of("eE") != std::string::npos)
        return std::stod(text);
    jet::Value parsed = jet::evaluateDefaultValue(text, 0);
    if (!parsed.is<jet::Decimal>())
        throw bad("'" + text + "' is not a number");
    return parsed;
}

// Turns pairs of hex digits of either case into bytes: "0aFF" gives {0x0a, 0xff}, and an empty
// text gives no bytes.
jet::Bytes hexBytes(const std::string& text)
{
    if (text.size() % 2 != 0)
        throw bad("binary values are written as hex digits in pairs");
    jet::Bytes bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(uint8_t(text[i])) || !std::isxdigit(uint8_t(text[i + 1])))
            throw bad("'" + text + "' is not hex");
        bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

jet::Value valueFor(const jet::ColumnDefinition& column, const JsonScalar& json)
{
    using jet::ColumnType;
    // The JSON kind is checked first, and only strings look at the column type, so a JSON number
    // for a text column is passed on as a number, not as text.
    switch (json.kind) {
    case JsonScalar::Null: return jet::Null{};
    case JsonScalar::Bool: return json.text == "true";
    case JsonScalar::Number: return number(json.text);
    case JsonScalar::String: break;
    }
    const std::string& text = json.text;
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::DateTimeExt: return text;  // the engine reads YYYY-MM-DD HH:MM:SS.fffffff
    case ColumnType::Binary:
    case ColumnType::Ole: return hexBytes(text);
    // A string for a Boolean column is true only for "true" or "1"; any other text, "yes"
    // included, gives false.
    case ColumnType::Boolean: return text == "true" || text == "1";
    case ColumnType::DateTime: {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        // At least year, month and day must be read; time fields that are left out stay 0, so a
        // date without a time means midnight. When jetDate returns nullopt for the fields, this is
        // reported the same way as text that does not parse.
        int got = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        auto days = got >= 3 ? jet::jetDate(y, mo, d, h, mi, s) : std::nullopt;
        if (!days)
            throw bad("'" + text + "' is not a date of the form YYYY-MM-DD HH:MM:SS");
        return jet::DateTime{*days};
    }
    case ColumnType::Guid: {
        // Keeping only the hex digits drops the braces and dashes, so both the braced form and 32
        // bare digits are accepted.
        std::string digits;
        for (char c : text)
            if (std::isxdigit(uint8_t(c)))
                digits += c;
        if (digits.size() != 32)
            throw bad("'" + text + "' is not a GUID");
        jet::Bytes raw = hexBytes(digits);
        jet::Guid guid;
        // The structure stores its first three groups little endian.
        const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        // For the text {00112233-4455-6677-8899-aabbccddeeff} the stored bytes are 33 22 11 00 55
        // 44 77 66 88 99 aa bb cc dd ee ff.
        for (int i = 0; i < 16; ++i)
            guid.bytes[size_t(i)] = raw[size_t(order[i])];
        return guid;
    }
    // Every other column type parses a string as a number too, which is the form dump uses for
    // exact numbers.
    default: return number(text);
    }
}

// Looks up each JSON member as a column of the table through the editor's own database, and hands
// the editor the definition's spelling of the name; an unknown name fails before anything is
// written.
std::vector<jet::ColumnValue> columnValues(jet::DatabaseEditor& editor, const std::string& tableName,
                                           const std::string& json)
{
    jet::Table table = editor.database().table(tableName);
    std::vector<jet::ColumnValue> values;
    for (auto& [name, scalar] : JsonObjectReader(json).read()) {
        const jet::ColumnDefinition* column = table.definition().findColumn(name);
        if (!column)
            throw Error(ErrorKind::NotFound, "table " + tableName + " has no column named " + name);
        values.push_back({column->name, valueFor(*column, scalar)});
    }
    return values;
}

// A row by its id (PAGE:SLOT, as insert prints it) or by its position in
// stored order (from 0, the order `dump` lists).
jet::RowId rowId(jet::DatabaseEditor& editor, const std::string& tableName, const std::string& text)
{
    unsigned long page = 0, slot = 0;
    char colon = 0;
    // A result of 3 means PAGE, one separator character and SLOT; the separator must be ':' and
    // the slot at most 255, or the text falls through to the error. "17:3" names page 17, slot 3.
    int got = std::sscanf(text.c_str(), "%lu%c%lu", &page, &colon, &slot);
    if (got == 3 && colon == ':' && slot <= 255)
        return jet::RowId{jet::PageNumber(page), uint16_t(slot)};
    // A text made only of digits is a position: "2" reads the table's ids in stored order and
    // takes the third. A position at or past the row count reports how many rows there are.
    if (got == 1 && text.find_first_not_of("0123456789") == std::string::npos) {
        std::vector<jet::RowId> ids = editor.database().table(tableName).rowIds();
        if (page < ids.size())
            return ids[page];
        throw Error(ErrorKind::NotFound, "table " + tableName + " has " + std::to_string(ids.size()) + " rows");
    }
    throw bad("a row is named PAGE:SLOT or by its position in stored order");
}

}  // namespace

// The arguments are FILE, TABLE and the JSON object; the new row's id is printed so that set and
// delete can name the row.
int runInsert(const Arguments& arguments, std::ostream& out)
{
    auto editor = jet::DatabaseEditor::open(arguments[0], {}, openOptions());
    jet::RowId id = editor->insert(arguments[1], columnValues(*editor, arguments[1], arguments[2]));
    out << id.toString() << "\n";
    return 0;
}

int runSet(const Arguments& arguments, std::ostream&)
{
    auto editor = jet::DatabaseEditor::open(arguments[0], {}, openOptions());
    // The arguments are FILE, TABLE, the row and the JSON object; only the columns named in the
    // object are passed to update.
    editor->update(arguments[1], rowId(*editor, arguments[1], arguments[2]), columnValues(*editor, arguments[1], arguments[3]));
    return 0;
}

int runDelete(const Arguments& arguments, std::ostream&)
{
    auto editor = jet::DatabaseEditor::open(arguments[0], {}, openOptions());
    editor->remove(arguments[1], rowId(*editor, arguments[1], arguments[2]));
    return 0;
}

}  // namespace morvik::jettool
