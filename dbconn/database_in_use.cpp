/*
 * Builds the read-only notice shown when the connection reports other users of the database. Each
 * user is described by whichever of computer and user name is set.
 */
#include "database_in_use.h"

#include "connection.h"

#include <QStringList>

namespace morvik {

namespace {

QString describe(const DatabaseUser& user)
{
    QStringList parts;
    if (!user.computer.isEmpty())
        parts << QStringLiteral("计算机 ") + user.computer;
    if (!user.user.isEmpty())
        parts << QStringLiteral("用户 ") + user.user;
    return parts.join(QStringLiteral("，"));
}

}  // namespace

std::optional<QString> inUseNotice(const Connection& cn)
{
    const std::optional<std::vector<DatabaseUser>> users = cn.otherUsers();
    if (!users)
        return std::nullopt;
    QStringList who;
    for (const DatabaseUser& user : *users)
        who << describe(user);
    // An empty list still gives a notice, naming 另一个程序 in place of the users; only a connection
    // that reports no list gives none.
    const QString named = who.isEmpty() ? QStringLiteral("另一个程序") : who.join(QStringLiteral("；"));
    return QStringLiteral("此数据库正由其他程序使用（") + named + QStringLiteral("），只能查看");
}

}  // namespace morvik
