#pragma once

// Tables the end-to-end tests build in a copy of delTestV2000.mdb: its table
// "Table" gets a new definition without indexes (so the engine writes it) and
// its first records through the engine.
#include <QString>

namespace morvik::testing {

inline constexpr const char* kBuiltBase = "delTestV2000.mdb";
inline constexpr const char* kBuiltTable = "Table";

// A text(50), B text(100), C byte, D integer, E long, F double, G date,
// H currency, I yes/no; two records:
//   abcdefg, hijklmnop, 2, 222, 333333333, 444.555, 1974-09-21, 3.5, yes
//   a,       b,         0, 0,   0,         0,       1981-12-12, 0,   no
void buildTypedTable(const QString& file);

// Name text(30), Picture long binary, Notes long text; one record "first"
// with a 3,000-byte picture and 3,000 characters of notes.
void buildLongValueTable(const QString& file);

// Name text(30) alone; one record "only".
void buildOneFieldTable(const QString& file);

// N long, Name text(30); 50 records, N counting from 1 and Name "record N".
void buildCountingTable(const QString& file);

}  // namespace morvik::testing
