/*
 * Parses a connection string into ordered key/value pairs and keeps the original text. parse walks
 * the text once, reading a key up to '=' and then either a quoted value with doubled-quote escapes
 * or a plain value up to ';'. value looks a key up without regard to case. masked rebuilds the
 * text with password values hidden.
 */
#include "connection_string.h"

#include "db_error.h"

#include <QStringList>

namespace morvik {

namespace {
bool isPasswordKey(const QString& key)
{
    const QString k = key.toLower();
    // Keys are lowercased first, so "PWD" and "Jet OLEDB:Database Password" both count.
    return k == "password" || k == "pwd" || k == "jet oledb:database password";
}
}  // namespace

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString result;
    result.text_ = text;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // key, up to '='
        const int eq = text.indexOf('=', i);
        const int semi = text.indexOf(';', i);
        // A ';' before the next '=', or no '=' at all, marks a segment without a key. Blank
        // segments such as ";;" or a trailing ';' are skipped; any other text throws.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            const QString stray = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            if (!stray.isEmpty())
                throw DbError(("connection string: \"" + stray + "\" is not key=value").toStdString());
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty())
            throw DbError("connection string: a value has no key");
        i = eq + 1;
        // Only spaces are skipped here, not tabs.
        while (i < n && text[i] == ' ')
            ++i;
        QString value;
        // Example: Pwd='it''s' gives the value it's.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const QChar quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw DbError(("connection string: the value of " + key + " has no closing quote").toStdString());
            while (i < n && text[i] == ' ')
                ++i;
            // After the closing quote, only spaces may come before the ';' or the end of the text.
            if (i < n && text[i] != ';')
                throw DbError(("connection string: text after the quoted value of " + key).toStdString());
        } else {
            const int end = text.indexOf(';', i);
            // An unquoted value keeps its inner blanks and loses its leading and trailing ones.
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end;
        }
        if (i < n && text[i] == ';')
            ++i;
        // Duplicate keys are all kept; value() takes the last of them.
        result.pairs_.emplace_back(key, value);
    }
    return result;
}

std::optional<QString> ConnectionString::value(const QString& key) const
{
    // The last occurrence wins, as it does for ADO.
    std::optional<QString> found;
    for (const auto& [k, v] : pairs_)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            found = v;
    return found;
}

QString ConnectionString::masked() const
{
    bool any = false;
    for (const auto& pair : pairs_)
        any = any || isPasswordKey(pair.first);
    // With no password key, the original text comes back unchanged, spacing and quotes included.
    // Otherwise the text is rebuilt from the pairs, which drops quotes and spacing.
    if (!any)
        return text_;
    QStringList parts;
    for (const auto& [k, v] : pairs_)
        parts << k + "=" + (isPasswordKey(k) ? QStringLiteral("****") : v);
    return parts.join(';');
}

}  // namespace morvik
