/*
 * Orders cell texts for sorting a column. The texts are trimmed first: empty ones come first, then
 * numbers by value. Any other pair is compared naturally, run by run of digits and non-digits. The
 * untrimmed texts break any tie that remains.
 */
#include "cell_text_order.h"

#include <cmath>

namespace morvik {

namespace {

int sign(qint64 v)
{
    // Maps any difference to -1, 0 or 1.
    return (v > 0) - (v < 0);
}

bool isDigitAt(QStringView s, qsizetype i)
{
    return i < s.size() && s[i].digitValue() >= 0;
}

// Length of the run starting at i whose characters are all digits or all not.
qsizetype runEnd(QStringView s, qsizetype i)
{
    const bool digits = isDigitAt(s, i);
    while (i < s.size() && isDigitAt(s, i) == digits)
        ++i;
    return i;
}

// Compares two runs of digits by value; of equal values the one with fewer
// leading zeros comes first.
int compareDigitRuns(QStringView a, QStringView b)
{
    qsizetype za = 0, zb = 0;
    // Stopping one short keeps a single digit of an all-zero run: "000" is read as "0".
    while (za < a.size() - 1 && a[za].digitValue() == 0)
        ++za;
    while (zb < b.size() - 1 && b[zb].digitValue() == 0)
        ++zb;
    const QStringView sa = a.mid(za), sb = b.mid(zb);
    // A longer significant run is the larger value: "12" against "9" gives 1.
    if (sa.size() != sb.size())
        return sign(sa.size() - sb.size());
    for (qsizetype i = 0; i < sa.size(); ++i) {
        if (const int d = sa[i].digitValue() - sb[i].digitValue())
            return sign(d);
    }
    // Equal values are ordered by their full length, so "7" comes before "007".
    return sign(a.size() - b.size());
}

int compareNatural(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = isDigitAt(a, i), db = isDigitAt(b, j);
        // At the same position a digit run sorts before a non-digit run.
        if (da != db)
            return da ? -1 : 1;
        const qsizetype ei = runEnd(a, i), ej = runEnd(b, j);
        const QStringView ra = a.sliced(i, ei - i), rb = b.sliced(j, ej - j);
        const int c = da ? compareDigitRuns(ra, rb) : sign(QString::localeAwareCompare(ra, rb));
        if (c != 0)
            return c;
        i = ei;
        j = ej;
    }
    // When one text runs out, the one with less left over comes first, so "ab" comes before "ab1".
    return sign((a.size() - i) - (b.size() - j));
}

bool readNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);  // C locale, so "1.5" and "-3" but no "1,000"
    return ok && std::isfinite(value);
}

}  // namespace

int compareCellTexts(const QString& a, const QString& b)
{
    const QString ta = a.trimmed(), tb = b.trimmed();
    if (ta.isEmpty() || tb.isEmpty()) {
        if (ta.isEmpty() != tb.isEmpty())
            return ta.isEmpty() ? -1 : 1;
    } else {
        double va = 0, vb = 0;
        const bool na = readNumber(ta, va), nb = readNumber(tb, vb);
        // A number sorts before any text that is not one.
        if (na != nb)
            return na ? -1 : 1;
        if (na && va != vb)
            return va < vb ? -1 : 1;
        if (const int c = compareNatural(ta, tb))
            return c;
    }
    // This compares the untrimmed texts, so " 5" and "5" do not tie.
    return sign(a.compare(b));
}

}  // namespace morvik
