#pragma once

#include <QString>

namespace morvik {

// Orders two cell texts the way a user reading the column expects. Surrounding
// blanks do not count (a browse row's first column ends in one). Empty texts come
// first, then numbers by value, then other texts in natural order: runs of digits
// by their value ("a2" before "a10", so dates written year first sort by date),
// the rest by the user's locale. Ties are broken by the plain texts, so the result
// is 0 only for equal texts.
// Returns a negative number, 0 or a positive number, like QString::compare.
int compareCellTexts(const QString& a, const QString& b);

}  // namespace morvik
