#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace morvik {

class Connection;
class Recordset;

// The user databases of a SQL Server instance of this machine (the four system
// databases left out), sorted by name, each as the entry instance "$" name. Uses
// the given connection and result set, created here on first use, and closes both
// again, also when the listing fails. Throws DbError when the instance cannot be
// reached or refuses the query.
QStringList listInstanceDatabases(const QString& instance, std::unique_ptr<Connection>& cn,
                                  std::unique_ptr<Recordset>& rs);

}  // namespace morvik
