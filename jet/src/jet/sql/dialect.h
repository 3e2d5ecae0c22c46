// Jet SQL as Access users type it, rewritten into SQLite's dialect over a
// token stream (strings, names and comments are never rewritten by accident):
//
//   [Order Details]       -> "Order Details"      (also `name`)
//   "text"                -> 'text'               (Jet delimits strings either way)
//   SELECT TOP 5 ...      -> SELECT ... LIMIT 5   (also with DISTINCT and ORDER BY)
//   #2024-01-31#          -> 45322                (the Jet day count, see jet_dates.h)
//   a & b                 -> a || b
//   x LIKE 'A*B?'         -> x LIKE 'A%B_'        (Jet wildcards; [*] is a literal star)
//   True / False          -> 1 / 0
//   a Mod b               -> a % b
//   Left( / Right(        -> jet_left( / jet_right(   (LEFT and RIGHT are join words to SQLite)
//   DISTINCTROW           -> dropped
//   DELETE * FROM t       -> DELETE FROM t
//
// Throws Error (Unsupported) with a message for the user for what has no
// translation (TOP n PERCENT, TOP in a UNION, SELECT ... INTO, the power
// and integer-division operators, a malformed date literal, an unclosed
// string or name).
#pragma once

#include <string>
#include <string_view>

namespace morvik::jet::sql {

std::string translateJetSql(std::string_view jetSql);

// The first keyword of a statement (upper case), skipping comments and
// opening parentheses: "SELECT", "UPDATE", ...; empty when there is none.
std::string leadingKeyword(std::string_view jetSql);

}  // namespace morvik::jet::sql
