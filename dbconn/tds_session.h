#pragma once

#include "db_value.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace morvik {

// One column of a statement's result as the server describes it.
struct TdsColumn {
    QString name;
    QString typeName;  // the server's name of the type: "nvarchar", "money", ...
    int adoType = 0;   // DataTypeEnum the column's values are decoded as
    std::uint32_t size = 0;  // characters or bytes; 0 when unbounded
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool autoIncrement = false;
};

// What a statement gave back: the first result set with its rows, or else the
// count of rows it changed (-1 when the server gave none).
struct TdsResult {
    bool hasRows = false;
    std::vector<TdsColumn> columns;
    std::vector<std::vector<DbValue>> rows;
    long rowsAffected = -1;
};

// A parameter: its value, and the type of the field it belongs to, which says
// how a null is sent.
struct TdsParameter {
    DbValue value;
    int adoType = 0;
};

// One login to a SQL Server through FreeTDS's ODBC driver. Statements use "?"
// for parameters, which the driver sends with sp_executesql, never pasted into
// the text. Not copyable; the login ends with the object.
class TdsSession {
public:
    struct Login {
        QString host;
        std::uint16_t port = 1433;
        QString database;
        QString user;      // empty with integrated set
        QString password;  // never shown, logged or kept beyond the login
        bool integrated = false;  // Kerberos through FreeTDS
    };

    // Throws DbError with the server's or the driver's reason.
    explicit TdsSession(const Login& login);
    ~TdsSession();
    TdsSession(const TdsSession&) = delete;
    TdsSession& operator=(const TdsSession&) = delete;

    // Runs one statement (a batch when there are no parameters); throws DbError.
    TdsResult run(const QString& sql, const std::vector<TdsParameter>& parameters = {});
    // Runs text as the user typed it: the driver changes nothing in it.
    TdsResult runAsTyped(const QString& sql);

    // True once the connection has been lost; every later call throws.
    bool lost() const { return lost_; }

private:
    TdsResult execute(const QString& sql, const std::vector<TdsParameter>& parameters, bool asTyped);

    struct Handles;
    std::unique_ptr<Handles> h_;
    bool lost_ = false;
};

// The text of the ODBC connection string for a login, with the password; the
// driver is the FreeTDS ODBC driver this program was built with.
QString odbcConnectionText(const TdsSession::Login& login);

}  // namespace morvik
