#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace morvik {

// The key of an encrypted Access file's password.
inline const QString kDatabasePasswordKey = QStringLiteral("Jet OLEDB:Database Password");

// A connection string: ';'-separated key=value pairs. Keys are found without
// regard to case; a value may be quoted with " or ' (a doubled quote inside
// stands for one); blanks around keys and values are dropped.
class ConnectionString {
public:
    // Throws DbError for text that is not a list of key=value pairs.
    static ConnectionString parse(const QString& text);

    std::optional<QString> value(const QString& key) const;
    const QString& text() const { return text_; }
    // The text with the value of every password key replaced by "****".
    QString masked() const;

    const std::vector<std::pair<QString, QString>>& pairs() const { return pairs_; }

private:
    QString text_;
    std::vector<std::pair<QString, QString>> pairs_;
};

}  // namespace morvik
