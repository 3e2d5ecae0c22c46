/*
 * Adds Jet's query functions to a SQLite connection as scalar callbacks, each listed in kFunctions
 * with its name, argument count and determinism, and registerJetFunctions walks that table once
 * per connection. Text arrives through text(), which gives numbers in SQLite's text form.
 * Positions are counted in UTF-8 characters through characterStarts and characters, so Len, Left,
 * Right, Mid and InStr agree with one another on multi-byte text. Most functions return Null as
 * soon as any argument is Null; Nz handles Null itself, and CStr, CLng and CDbl report it as an
 * error. Dates go in and out as Jet day counts.
 */
#include "jet/sql/jet_functions.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "jet/rows/default_value.h"
#include "jet/sql/jet_dates.h"

namespace morvik::jet::sql {

namespace {

std::string text(sqlite3_value* v)
{
    const unsigned char* t = sqlite3_value_text(v);
    // sqlite3_value_text is called before sqlite3_value_bytes so that the byte count is that of
    // the UTF-8 text, numbers included (42 becomes "42"); a Null gives an empty string.
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_value_bytes(v))) : std::string();
}

// Lets a function return Null as soon as any of its arguments is Null.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void resultText(sqlite3_context* c, const std::string& s)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may be destroyed right
    // after this call.
    sqlite3_result_text64(c, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Byte offsets of the characters of UTF-8 text, with the end as the last entry.
std::vector<size_t> characterStarts(const std::string& s)
{
    std::vector<size_t> starts;
    // Every byte that is not a continuation byte (10xxxxxx) starts a character: for "aé" (é takes
    // two bytes) the starts are 0 and 1, with the end 3 last, so the length is starts.size() - 1 =
    // 2.
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// Characters [first, first + count) of s, clamped to its length.
std::string characters(const std::string& s, size_t first, size_t count)
{
    const std::vector<size_t> starts = characterStarts(s);
    const size_t length = starts.size() - 1;
    // Both ends are clamped, so a start past the end gives empty text and a count past the end
    // stops there: characters("héllo", 1, 10) is "éllo".
    first = std::min(first, length);
    count = std::min(count, length - first);
    return s.substr(starts[first], starts[first + count] - starts[first]);
}

bool lengthArgument(sqlite3_context* c, sqlite3_value* v, const char* function, sqlite3_int64& out)
{
    // The length is read as a whole number; a negative one puts an error in the context and
    // returns false, so the caller returns without setting a second result.
    out = sqlite3_value_int64(v);
    if (out < 0) {
        sqlite3_result_error(c, (std::string(function) + ": the length must not be negative").c_str(), -1);
        return false;
    }
    return true;
}

void now(sqlite3_context* c, int, sqlite3_value**)
{
    sqlite3_result_double(c, currentJetTime());
}

void date(sqlite3_context* c, int, sqlite3_value**)
{
    // floor keeps the whole days, which is midnight of today as a day count; time() keeps only the
    // fraction.
    sqlite3_result_double(c, std::floor(currentJetTime()));
}

void time(sqlite3_context* c, int, sqlite3_value**)
{
    const double t = currentJetTime();
    sqlite3_result_double(c, t - std::floor(t));
}

// One function per CivilDate field, chosen by the member pointer, so Year, Month and Day share the
// same Null and type checks.
template <int CivilDate::*Part>
void datePart(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    // sqlite3_value_numeric_type turns text that reads as a number into a number; text that stays
    // text is no date, and any other value is read as a day count.
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_TEXT)
        return sqlite3_result_error(c, "a date is expected", -1);
    sqlite3_result_int(c, civilFromJetDay(sqlite3_value_double(argv[0])).*Part);
}

void len(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    // Counts characters, not bytes: "aé" has length 2 although it holds 3 bytes.
    sqlite3_result_int64(c, sqlite3_int64(characterStarts(text(argv[0])).size() - 1));
}

void left(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    sqlite3_int64 n;
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    if (lengthArgument(c, argv[1], "Left", n))
        resultText(c, characters(text(argv[0]), 0, size_t(n)));
}

void right(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    sqlite3_int64 n;
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    if (!lengthArgument(c, argv[1], "Right", n))
        return;
    const std::string s = text(argv[0]);
    const size_t length = characterStarts(s).size() - 1;
    // Clamping the count keeps length - count from going below zero: Right("hello", 2) takes
    // characters 3 and 4, "lo", and Right("hi", 5) gives "hi".
    const size_t count = std::min(size_t(n), length);
    resultText(c, characters(s, length - count, count));
}

void mid(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const sqlite3_int64 start = sqlite3_value_int64(argv[1]);
    if (start < 1)
        return sqlite3_result_error(c, "Mid: the start position must be 1 or more", -1);
    // Without a length Mid runs to the end: the count is larger than any text, and characters
    // clamps it to what is left.
    sqlite3_int64 count = std::numeric_limits<sqlite3_int64>::max() / 2;
    if (argc == 3 && !lengthArgument(c, argv[2], "Mid", count))
        return;
    // The 1-based start becomes a 0-based character index: Mid("hello", 2, 3) is "ell".
    resultText(c, characters(text(argv[0]), size_t(start - 1), size_t(count)));
}

// Letter case of ASCII letters; other characters (CJK has no case) stay.
template <int (*Convert)(int)>
void changeCase(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    std::string s = text(argv[0]);
    // Bytes of 0x80 and above belong to multi-byte UTF-8 characters and are left alone, so the
    // text stays valid UTF-8.
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x80)
            ch = char(Convert(static_cast<unsigned char>(ch)));
    resultText(c, s);
}

std::string foldAscii(std::string s)
{
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x80)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// InStr([start,] text, sought): the character position of sought, 0 when
// absent; letters compare without case, as Jet compares text.
void inStr(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    sqlite3_int64 start = 1;
    if (argc == 3) {
        start = sqlite3_value_int64(argv[0]);
        if (start < 1)
            return sqlite3_result_error(c, "InStr: the start position must be 1 or more", -1);
        // Shifting argv lets the two- and three-argument forms read the text and the sought text
        // from the same slots.
        ++argv;
    }
    const std::string hay = foldAscii(text(argv[0]));
    const std::string needle = foldAscii(text(argv[1]));
    const std::vector<size_t> starts = characterStarts(hay);
    // A start beyond the last character gives 0 without searching.
    if (size_t(start) > starts.size() - 1)
        return sqlite3_result_int(c, 0);
    // The search runs on bytes from the start character's byte offset; folding changes only ASCII
    // bytes, so the folded text keeps the offsets that characterStarts reports.
    const size_t at = hay.find(needle, starts[size_t(start - 1)]);
    if (at == std::string::npos)
        return sqlite3_result_int(c, 0);
    // lower_bound turns the byte offset back into a character index: in "abcabc" from start 2, "c"
    // is found at byte 2, index 2, so InStr gives 3; an empty sought text gives the start itself.
    sqlite3_result_int64(c, sqlite3_int64(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin() + 1));
}

// Nz(value[, fallback]): the fallback (an empty text without one) for null.
void nz(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    // There is no anyNull check here because Null is the case Nz exists for; a value that is not
    // Null passes through with its own type.
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        return sqlite3_result_value(c, argv[0]);
    if (argc == 2)
        return sqlite3_result_value(c, argv[1]);
    sqlite3_result_text(c, "", 0, SQLITE_STATIC);
}

// Val(text): the number at the start of the text, blanks ignored; 0 when none.
void val(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    std::string digits;
    // Blanks are dropped anywhere in the text, not only in front, so " 12 34abc" reads as 1234.
    for (char ch : text(argv[0]))
        if (ch != ' ' && ch != '\t')
            digits += ch;
    // strtod stops at the first character it cannot use, and end marks that point for the
    // hexadecimal check below: "0x1A" (an x before end) and "-inf" (not finite) both give 0, while
    // "12abc" gives 12.
    char* end = nullptr;
    const double number = std::strtod(digits.c_str(), &end);
    // strtod also reads "inf", "nan" and hex; Val reads decimal numbers only.
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '-' ||
                            digits[0] == '+' || digits[0] == '.') ||
        !std::isfinite(number) || digits.find_first_of("xX") < size_t(end - digits.c_str()))
        return sqlite3_result_double(c, 0);
    sqlite3_result_double(c, number);
}

void cStr(sqlite3_context* c, int, sqlite3_value** argv)
{
    // Null is an error here rather than a Null result; numbers come out in SQLite's text form
    // through text().
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_error(c, "CStr: invalid use of Null", -1);
    resultText(c, text(argv[0]));
}

void cLng(sqlite3_context* c, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_error(c, "CLng: invalid use of Null", -1);
    const double d = sqlite3_value_double(argv[0]);
    // The negated <= also rejects NaN, and text that does not read as a number stays SQLITE_TEXT
    // and is refused; 3.5 becomes 4 and 2.5 becomes 2.
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_TEXT || !(std::fabs(d) <= 2147483647.0))
        return sqlite3_result_error(c, "CLng: the value is no number in range", -1);
    sqlite3_result_int64(c, sqlite3_int64(std::nearbyint(d)));  // half to even, as Jet rounds
}

void cDbl(sqlite3_context* c, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_error(c, "CDbl: invalid use of Null", -1);
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_TEXT)
        return sqlite3_result_error(c, "CDbl: the value is no number", -1);
    sqlite3_result_double(c, sqlite3_value_double(argv[0]));
}

// One row of the registration table; arguments is SQLite's argument count, so a function with
// optional arguments appears once per count, as mid, instr and nz do.
struct Function {
    const char* name;
    int arguments;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

// SQLite may reuse a deterministic function's result for equal arguments, so the clock functions
// are not flagged deterministic; cint reuses cLng and so has the same 32-bit range and rounding.
const Function kFunctions[] = {
    {"now", 0, now, false},
    {"date", 0, date, false},
    {"time", 0, time, false},
    {"year", 1, datePart<&CivilDate::year>, true},
    {"month", 1, datePart<&CivilDate::month>, true},
    {"day", 1, datePart<&CivilDate::day>, true},
    {"len", 1, len, true},
    {"jet_left", 2, left, true},
    {"jet_right", 2, right, true},
    {"mid", 2, mid, true},
    {"mid", 3, mid, true},
    {"ucase", 1, changeCase<std::toupper>, true},
    {"lcase", 1, changeCase<std::tolower>, true},
    {"instr", 2, inStr, true},
    {"instr", 3, inStr, true},
    {"nz", 1, nz, true},
    {"nz", 2, nz, true},
    {"val", 1, val, true},
    {"cstr", 1, cStr, true},
    {"clng", 1, cLng, true},
    {"cint", 1, cLng, true},
    {"cdbl", 1, cDbl, true},
};

}  // namespace

// Each entry becomes a UTF-8 scalar function with no user data; SQLITE_DETERMINISTIC is added only
// where the entry asks for it.
void registerJetFunctions(sqlite3* db)
{
    // Trim, LTrim and RTrim are SQLite's own (blanks only, as in Jet), and so is iif.
    for (const Function& f : kFunctions)
        sqlite3_create_function_v2(db, f.name, f.arguments,
                                   SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0), nullptr, f.call,
                                   nullptr, nullptr, nullptr);
}

}  // namespace morvik::jet::sql
