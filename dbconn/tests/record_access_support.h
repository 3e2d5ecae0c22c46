#pragma once

// What the record access tests share: the message an operation is refused
// with, and the lines an independent reader prints.
#include "command_output.h"
#include "dbconn/db_error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace morvik::testing {

// The message of the DbError the call throws, or "no error" when it runs.
inline QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const DbError& e) {
        return QString::fromStdString(e.what());
    }
    return "no error";
}

// The non-empty lines a command (mdb-json, mdb-tables -1) prints, trimmed.
inline QStringList printedLines(const std::string& command)
{
    QStringList lines = QString::fromStdString(jet::testing::commandOutput(command)).split('\n');
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines;
}

}  // namespace morvik::testing
