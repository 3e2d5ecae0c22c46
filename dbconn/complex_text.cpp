/*
 * Builds the grid's text for complex fields. Attachments list file names with readable sizes.
 * Multi-value and unknown-kind fields join their non-null values with "; ". A version history
 * shows its last entry's text. An empty field becomes a null DbValue.
 */
#include "complex_text.h"

#include "value_text.h"

#include <QStringList>
#include <algorithm>

namespace morvik {

namespace {

const QString kSeparator = QStringLiteral("; ");

// Null values are skipped, so a list of only nulls gives empty text.
QString valuesText(const std::vector<jet::Value>& values)
{
    QStringList parts;
    for (const jet::Value& value : values)
        if (!value.isNull())
            parts << valueText(value);
    return parts.join(kSeparator);
}

}  // namespace

QString fileSizeText(std::uint64_t bytes)
{
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    double size = double(bytes) / 1024;
    size_t unit = 0;
    // Divides by 1024 until the size is below 1024 or the unit is TB. Example: 5,000,000 bytes is
    // 4882.8 KB, then 4.8 MB.
    while (size >= 1024 && unit + 1 < std::size(units)) {
        size /= 1024;
        ++unit;
    }
    // One decimal, dropped when it is zero ("4 MB", not "4.0 MB").
    QString number = QString::number(size, 'f', 1);
    if (number.endsWith(QStringLiteral(".0")))
        number.chop(2);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

DbValue complexFieldText(jet::ComplexKind kind, const jet::ComplexEntries& entries)
{
    if (entries.size() == 0)
        return DbValue();
    QString text;
    switch (kind) {
    case jet::ComplexKind::Attachment: {
        QStringList parts;
        for (const jet::AttachedFile& file : entries.files) {
            QString part = QString::fromStdString(file.name);
            // A file with no recorded size is listed by its name alone.
            if (file.size)
                part += QStringLiteral(" (") + fileSizeText(*file.size) + QLatin1Char(')');
            parts << part;
        }
        text = parts.join(kSeparator);
        break;
    }
    case jet::ComplexKind::VersionHistory:
        text = QString::fromStdString(entries.versions.back().text);
        break;
    case jet::ComplexKind::MultiValue:
        text = valuesText(entries.values);
        break;
    case jet::ComplexKind::Unknown: {
        // Values of a type this program does not know come as raw bytes,
        // which say nothing to a reader; their number does.
        const bool readable = std::none_of(entries.values.begin(), entries.values.end(),
                                           [](const jet::Value& value) { return value.is<jet::Bytes>(); });
        // A single raw-byte value makes the whole field show as a count. When every value is null
        // the text stays empty, so the count from entries.size() is used then too.
        if (readable)
            text = valuesText(entries.values);
        if (text.isEmpty())
            text = QStringLiteral("(%1 项)").arg(entries.size());
        break;
    }
    }
    return DbValue(text.toStdString());
}

}  // namespace morvik
