/*
 * Decides whether a connection string's Mode asks only to read. Each '|'-separated part is a
 * number or a ConnectModeEnum name. The bits of all parts are ORed, and the mode is read-only
 * when, of the two low bits, only Read is set.
 */
#include "connection_mode.h"

#include "connection_string.h"
#include "db_error.h"

#include <QStringList>
#include <array>

namespace morvik {

namespace {

struct ModeName {
    const char* name;
    unsigned bits;
};

// ADO's names of ConnectModeEnum; the two low bits say read and write.
constexpr std::array<ModeName, 8> kModeNames = {{
    {"Unknown", 0},
    {"Read", 1},
    {"Write", 2},
    {"ReadWrite", 3},
    {"Share Deny Read", 4},
    {"Share Deny Write", 8},
    {"Share Exclusive", 12},
    {"Share Deny None", 16},
}};
constexpr unsigned kRecursive = 0x400000;
// A number may carry only the five low bits and the recursive flag. A number with other bits falls
// through to the name lookup, where it fails.
constexpr unsigned kAllBits = 0x1F | kRecursive;

unsigned modeBits(const QString& part)
{
    bool isNumber = false;
    const unsigned number = part.toUInt(&isNumber);
    if (isNumber && (number & ~kAllBits) == 0)
        return number;
    for (const ModeName& mode : kModeNames)
        if (part.compare(QLatin1String(mode.name), Qt::CaseInsensitive) == 0)
            return mode.bits;
    throw DbError(("connection string: Mode " + part + " is not a mode").toStdString());
}

}  // namespace

bool asksForReadingOnly(const ConnectionString& connectionString)
{
    const std::optional<QString> mode = connectionString.value(QStringLiteral("Mode"));
    if (!mode)
        return false;
    unsigned bits = 0;
    for (const QString& part : mode->split('|'))
        bits |= modeBits(part.simplified());
    // Example: "Read|Share Deny None" gives 1|16 = 17, whose low bits are 1, so it is read-only;
    // "ReadWrite" gives 3, so it is not.
    return (bits & 3) == 1;
}

}  // namespace morvik
