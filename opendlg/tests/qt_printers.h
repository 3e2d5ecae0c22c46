#pragma once

#include <QString>
#include <ostream>

// Lets failing expectations show Qt texts as texts rather than as lists of QChar.
// In the global namespace, where QString is, so that GoogleTest finds it.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
