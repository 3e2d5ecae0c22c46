#pragma once

#include <QString>

namespace morvik {

// A table or column name in brackets, with "]" inside doubled, so that blanks or
// punctuation in a name taken from the database cannot change a statement or a
// filter built around it.
inline QString bracketedName(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

}  // namespace morvik
