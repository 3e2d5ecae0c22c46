/*
 * Opens one ODBC connection to SQL Server through the TDS ODBC driver and runs SQL over it,
 * returning typed columns and rows. The constructor builds the connection string and logs in. run
 * and runAsTyped both go through execute, which allocates a statement and binds each parameter
 * into a buffer that lives until execution ends. It then walks every result of the batch, keeping
 * the first result set and summing the row counts of the rest. Once a failure is diagnosed as a
 * lost connection, the session refuses every later statement.
 */
#include "tds_session.h"

#include "ado_types.h"
#include "db_error.h"
#include "exact_number.h"
#include "sqlserver_types.h"
#include "value_text.h"

#include <sql.h>
#include <sqlext.h>

#include <QRegularExpression>
#include <deque>

#ifndef MORVIK_TDSODBC_DRIVER
// The driver named in the connection string's DRIVER key; a build can define another.
#define MORVIK_TDSODBC_DRIVER "libtdsodbc.so"
#endif

namespace morvik {

namespace {

// The login timeout applies while connecting; the query timeout is set on each statement in
// execute.
constexpr SQLULEN kLoginTimeoutSeconds = 15;
constexpr SQLULEN kQueryTimeoutSeconds = 120;

// The pointer is into text's own UTF-16 buffer, so it stays valid only while text lives unchanged.
const SQLWCHAR* wide(const QString& text)
{
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

QString fromWide(const SQLWCHAR* text, SQLLEN characters)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qsizetype(characters));
}

// A value of an ODBC connection string, in braces when it holds characters
// that would end or change it.
QString odbcValue(const QString& value)
{
    // Example: "a;b" becomes "{a;b}" and "x} y" becomes "{x}} y}"; doubling a closing brace keeps
    // it inside the braced value.
    if (!value.contains(QRegularExpression("[;{}=\\s]")))
        return value;
    QString escaped = value;
    escaped.replace('}', "}}");
    return '{' + escaped + '}';
}

// The driver's diagnostics of a handle, with the "[vendor][component]" prefixes
// left out; sets lost when the connection is gone.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle, bool* lost = nullptr)
{
    QStringList messages;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        // Diagnostic records are numbered from 1 and read until the driver reports none left.
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state, &native, text, 1024, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // SQLSTATE is five characters; 08S01 and 08003 mean a failed or closed connection, HYT01 a
        // connection timeout.
        const QString sqlState = fromWide(state, 5);
        if (lost && (sqlState == "08S01" || sqlState == "08003" || sqlState == "HYT01"))
            *lost = true;
        QString message = fromWide(text, std::min<SQLSMALLINT>(length, 1023));
        // Strips the leading bracketed prefixes, such as "[a][b]", so only the message text
        // remains.
        message.remove(QRegularExpression("^(\\[[^\\]]*\\])+"));
        if (!message.isEmpty() && !messages.contains(message))
            messages << message.trimmed();
    }
    return messages.isEmpty() ? QStringLiteral("the SQL Server driver reported a failure") : messages.join("; ");
}

// The buffers of the bound parameters, alive until the statement has run.
struct BoundParameter {
    std::u16string text;
    std::string narrow;
    jet::Bytes bytes;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQLINTEGER integer = 0;
    double number = 0;
    unsigned char bit = 0;
    // Length in bytes, or SQL_NULL_DATA, passed to the driver by address and read when the
    // statement runs.
    SQLLEN indicator = 0;
};

// A null still needs an SQL type; this picks one matching the column's ADO type so that the server
// accepts the null there.
SQLSMALLINT sqlTypeForNull(int adoType)
{
    switch (adoType) {
    case adBoolean: return SQL_BIT;
    case adUnsignedTinyInt: case adSmallInt: case adInteger: return SQL_INTEGER;
    case adBigInt: return SQL_BIGINT;
    case adSingle: case adDouble: return SQL_DOUBLE;
    case adCurrency: case adNumeric: return SQL_DECIMAL;
    case adDate: case adDBTimeStamp: return SQL_TYPE_TIMESTAMP;
    case adBinary: case adVarBinary: return SQL_VARBINARY;
    case adLongVarBinary: return SQL_LONGVARBINARY;
    case adLongVarChar: case adLongVarWChar: return SQL_WLONGVARCHAR;
    default: return SQL_WVARCHAR;
    }
}

// Starts from wide-text defaults, and each kind of value overrides the C type, SQL type, size and
// data pointer. The binding keeps pointers into b, so b must stay in place until the statement has
// run.
void bindParameter(SQLHSTMT stmt, SQLUSMALLINT number, const TdsParameter& parameter, BoundParameter& b)
{
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT decimals = 0;
    SQLPOINTER data = nullptr;
    SQLLEN bufferLength = 0;
    const auto textParameter = [&](const std::string& utf8) {
        b.text = QString::fromStdString(utf8).toStdU16String();
        b.indicator = SQLLEN(b.text.size() * sizeof(char16_t));
        columnSize = std::max<SQLULEN>(1, b.text.size());
        // More than 4000 UTF-16 units, or a long text column, binds as long text; a 5000-character
        // string becomes SQL_WLONGVARCHAR.
        sqlType = b.text.size() > 4000 || parameter.adoType == adLongVarWChar || parameter.adoType == adLongVarChar
                      ? SQL_WLONGVARCHAR
                      : SQL_WVARCHAR;
        data = b.text.data();
        bufferLength = b.indicator;
    };
    const auto exactParameter = [&](const std::string& digits, int scale) {
        b.narrow = digits;
        b.indicator = SQLLEN(b.narrow.size());
        cType = SQL_C_CHAR;
        sqlType = SQL_DECIMAL;
        const auto parsed = parseExactNumber(QString::fromStdString(digits));
        decimals = SQLSMALLINT(scale);
        // Precision is the digit count kept between scale + 1 and 38; a value with 3 digits at
        // scale 4 is declared with precision 5.
        columnSize = SQLULEN(std::clamp(parsed ? parsed->digitCount() : 1, scale + 1, 38));
        data = b.narrow.data();
        bufferLength = b.indicator;
    };
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, jet::Null>) {
                b.indicator = SQL_NULL_DATA;
                sqlType = sqlTypeForNull(parameter.adoType);
                cType = SQL_C_WCHAR;
                // Decimal nulls get precision 18, and timestamp nulls the 23 characters and 3
                // decimals of a millisecond timestamp.
                if (sqlType == SQL_DECIMAL)
                    columnSize = 18;
                if (sqlType == SQL_TYPE_TIMESTAMP) {
                    columnSize = 23;
                    decimals = 3;
                }
            } else if constexpr (std::is_same_v<T, bool>) {
                b.bit = v ? 1 : 0;
                cType = SQL_C_BIT;
                sqlType = SQL_BIT;
                data = &b.bit;
            } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int16_t> ||
                                 std::is_same_v<T, std::int32_t>) {
                b.integer = SQLINTEGER(v);
                cType = SQL_C_SLONG;
                sqlType = SQL_INTEGER;
                columnSize = 10;
                data = &b.integer;
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                b.number = double(v);
                cType = SQL_C_DOUBLE;
                sqlType = SQL_DOUBLE;
                columnSize = 15;
                data = &b.number;
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                // Currency always carries four decimals.
                exactParameter(v.toString(), 4);
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                exactParameter(v.toString(), v.scale);
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                const CalendarTime t = calendarTimeOfDays(v.days);
                // ODBC timestamp fractions are nanoseconds, hence milliseconds times 1000000.
                b.timestamp = {SQLSMALLINT(t.year),   SQLUSMALLINT(t.month),  SQLUSMALLINT(t.day),
                               SQLUSMALLINT(t.hour),  SQLUSMALLINT(t.minute), SQLUSMALLINT(t.second),
                               SQLUINTEGER(t.millisecond) * 1000000u};
                cType = SQL_C_TYPE_TIMESTAMP;
                sqlType = SQL_TYPE_TIMESTAMP;
                columnSize = 23;
                decimals = 3;
                data = &b.timestamp;
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                std::string text = v.toString();  // "{...}": the server reads the bare form
                textParameter(text.substr(1, text.size() - 2));
            } else if constexpr (std::is_same_v<T, std::string>) {
                textParameter(v);
            } else if constexpr (std::is_same_v<T, jet::Bytes>) {
                b.bytes = v;
                if (b.bytes.empty())
                    b.bytes.reserve(1);
                b.indicator = SQLLEN(b.bytes.size());
                cType = SQL_C_BINARY;
                // More than 8000 bytes, or a long binary column, binds as long binary.
                sqlType = b.bytes.size() > 8000 || parameter.adoType == adLongVarBinary ? SQL_LONGVARBINARY
                                                                                         : SQL_VARBINARY;
                columnSize = std::max<SQLULEN>(1, b.bytes.size());
                data = b.bytes.data();
                bufferLength = b.indicator;
            }
        },
        parameter.value.storage());
    const SQLRETURN rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, cType, sqlType, columnSize, decimals, data,
                                          bufferLength, &b.indicator);
    if (!SQL_SUCCEEDED(rc))
        throw DbError(diagnostics(SQL_HANDLE_STMT, stmt).toStdString());
}

// Reads a long value in pieces; false when it is null.
template <typename Unit>
bool readPieces(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, std::vector<Unit>& out)
{
    // Pieces are appended, so earlier contents must go first.
    out.clear();
    Unit buffer[2048];
    for (;;) {
        SQLLEN indicator = 0;
        // Each call returns the next piece. SQL_SUCCESS_WITH_INFO means more remain, SQL_SUCCESS
        // marks the last piece, and SQL_NO_DATA means nothing is left.
        const SQLRETURN rc = SQLGetData(stmt, column, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc))
            throw DbError(diagnostics(SQL_HANDLE_STMT, stmt).toStdString());
        if (indicator == SQL_NULL_DATA)
            return false;
        // Text pieces end with a terminator that is not part of the value.
        const size_t room = sizeof buffer / sizeof(Unit) - (cType == SQL_C_BINARY ? 0 : 1);
        size_t units = room;
        // When the remaining length is known and fits, only that many units are taken; otherwise
        // the piece filled the whole room. Example: a 5000-byte binary comes as 2048, 2048 and 904
        // bytes.
        if (indicator != SQL_NO_TOTAL && size_t(indicator) / sizeof(Unit) < room)
            units = size_t(indicator) / sizeof(Unit);
        out.insert(out.end(), buffer, buffer + units);
        if (rc == SQL_SUCCESS)
            return true;
    }
}

DbValue readValue(SQLHSTMT stmt, SQLUSMALLINT column, const TdsColumn& info)
{
    SQLLEN indicator = 0;
    const auto check = [&](SQLRETURN rc) {
        if (!SQL_SUCCEEDED(rc))
            throw DbError(diagnostics(SQL_HANDLE_STMT, stmt).toStdString());
        return indicator != SQL_NULL_DATA;
    };
    // Fixed-size types are read straight into a variable; the types not handled here fall through
    // to be read as text.
    switch (info.adoType) {
    case adBoolean: {
        unsigned char v = 0;
        return check(SQLGetData(stmt, column, SQL_C_BIT, &v, 0, &indicator)) ? DbValue(v != 0) : DbValue();
    }
    case adUnsignedTinyInt: {
        unsigned char v = 0;
        return check(SQLGetData(stmt, column, SQL_C_UTINYINT, &v, 0, &indicator)) ? DbValue(std::uint8_t(v)) : DbValue();
    }
    case adSmallInt: {
        SQLSMALLINT v = 0;
        return check(SQLGetData(stmt, column, SQL_C_SSHORT, &v, 0, &indicator)) ? DbValue(std::int16_t(v)) : DbValue();
    }
    case adInteger: {
        SQLINTEGER v = 0;
        return check(SQLGetData(stmt, column, SQL_C_SLONG, &v, 0, &indicator)) ? DbValue(std::int32_t(v)) : DbValue();
    }
    case adSingle: {
        float v = 0;
        return check(SQLGetData(stmt, column, SQL_C_FLOAT, &v, 0, &indicator)) ? DbValue(v) : DbValue();
    }
    case adDouble: {
        double v = 0;
        return check(SQLGetData(stmt, column, SQL_C_DOUBLE, &v, 0, &indicator)) ? DbValue(v) : DbValue();
    }
    case adDBTimeStamp: {
        SQL_TIMESTAMP_STRUCT v{};
        if (!check(SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &indicator)))
            return DbValue();
        // Nanosecond fraction back to milliseconds.
        return jet::DateTime{daysOfCalendarTime({v.year, v.month, v.day, v.hour, v.minute, v.second,
                                                 int(v.fraction / 1000000u)})};
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: {
        std::vector<unsigned char> bytes;
        return readPieces(stmt, column, SQL_C_BINARY, bytes) ? DbValue(jet::Bytes(bytes.begin(), bytes.end()))
                                                             : DbValue();
    }
    default:
        break;
    }
    // The remaining types, including bigint, decimal, money and uniqueidentifier, are read as wide
    // text.
    std::vector<char16_t> units;
    if (!readPieces(stmt, column, SQL_C_WCHAR, units))
        return DbValue();
    const QString text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    switch (info.adoType) {
    case adBigInt:
    case adNumeric:
    case adCurrency:
    case adGUID: {
        FieldInfo field;
        field.name = info.name;
        // bigint is parsed as a numeric of precision 19 and scale 0, which holds its whole range,
        // up to 9223372036854775807.
        field.type = info.adoType == adBigInt ? adNumeric : info.adoType;
        field.precision = info.adoType == adBigInt ? 19 : info.precision;
        field.scale = info.adoType == adBigInt ? 0 : info.scale;
        return valueFromText(text, field);
    }
    default:
        // Any other type stays a text value, converted to UTF-8 by toStdString.
        return text.toStdString();
    }
}

}  // namespace

// Releases in reverse order of setup, disconnecting only after a successful login.
struct TdsSession::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    ~Handles()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

QString odbcConnectionText(const TdsSession::Login& login)
{
    QString text = QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3;ClientCharset=UTF-8;")
                       .arg(QStringLiteral(MORVIK_TDSODBC_DRIVER), odbcValue(login.host))
                       .arg(login.port);
    // The protocol version comes from the environment (TDSVER) when it is set there.
    if (qEnvironmentVariableIsEmpty("TDSVER"))
        text += QStringLiteral("TDS_Version=7.4;");
    if (!login.database.isEmpty())
        text += QStringLiteral("DATABASE=%1;").arg(odbcValue(login.database));
    if (login.integrated)
        text += QStringLiteral("Trusted_Connection=Yes;");
    else
        text += QStringLiteral("UID=%1;PWD=%2;").arg(odbcValue(login.user), odbcValue(login.password));
    return text;
}

// h_ exists before anything can throw, so if a later step fails, destroying the constructed
// Handles frees what was allocated.
TdsSession::TdsSession(const Login& login) : h_(std::make_unique<Handles>())
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env)))
        throw DbError("the ODBC driver manager cannot be used");
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it.
    SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc)))
        throw DbError("the ODBC driver manager cannot make a connection");
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    const QString text = odbcConnectionText(login);
    // The completed connection string is not used; a small buffer satisfies the call.
    SQLWCHAR out[16] = {};
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(h_->dbc, nullptr, const_cast<SQLWCHAR*>(wide(text)), SQLSMALLINT(text.size()),
                                           out, 16, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        throw DbError(("cannot log in to SQL Server at " + login.host + "," + QString::number(login.port) + ": " +
                       diagnostics(SQL_HANDLE_DBC, h_->dbc))
                          .toStdString());
    // From here on the destructor will disconnect.
    h_->connected = true;
}

TdsSession::~TdsSession() = default;

TdsResult TdsSession::run(const QString& sql, const std::vector<TdsParameter>& parameters)
{
    return execute(sql, parameters, false);
}

// No parameters, and escape scanning is turned off so that the text reaches the server as written.
TdsResult TdsSession::runAsTyped(const QString& sql)
{
    return execute(sql, {}, true);
}

TdsResult TdsSession::execute(const QString& sql, const std::vector<TdsParameter>& parameters, bool asTyped)
{
    // lost_ is never cleared, so a lost session fails every later call at once.
    if (lost_)
        throw DbError("the connection to SQL Server has been lost");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &stmt))) {
        bool lost = false;
        const QString why = diagnostics(SQL_HANDLE_DBC, h_->dbc, &lost);
        lost_ = lost_ || lost;
        throw DbError(why.toStdString());
    }
    // Frees the statement on every way out, including throws from binding and from fail.
    struct FreeStatement {
        SQLHSTMT s;
        ~FreeStatement() { SQLFreeHandle(SQL_HANDLE_STMT, s); }
    } freeStatement{stmt};
    // Never returns; it always throws, first marking the session lost when the diagnostics or the
    // driver say so.
    const auto fail = [&]() {
        bool lost = false;
        QString why = diagnostics(SQL_HANDLE_STMT, stmt, &lost);
        // The driver may report a broken connection as an unknown error; it knows better when asked.
        SQLUINTEGER dead = SQL_CD_FALSE;
        if (SQL_SUCCEEDED(SQLGetConnectAttr(h_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
            dead == SQL_CD_TRUE)
            lost = true;
        if (lost)
            why = QStringLiteral("the connection to SQL Server has been lost (%1)").arg(why);
        lost_ = lost_ || lost;
        throw DbError(why.toStdString());
    };
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(kQueryTimeoutSeconds), 0);
    if (asTyped)
        SQLSetStmtAttr(stmt, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
    // A deque keeps each buffer at its address as more are added, which the bound pointers
    // require.
    std::deque<BoundParameter> buffers;
    for (size_t i = 0; i < parameters.size(); ++i)
        bindParameter(stmt, SQLUSMALLINT(i + 1), parameters[i], buffers.emplace_back());

    SQLRETURN rc = SQLExecDirectW(stmt, const_cast<SQLWCHAR*>(wide(sql)), SQLINTEGER(sql.size()));
    TdsResult result;
    // Each statement of a batch gives a count or a result; the first result
    // with columns is kept, and the counts of the others are summed.
    for (;;) {
        if (rc == SQL_NO_DATA) {
            // A statement that changed no rows.
            result.rowsAffected = std::max(result.rowsAffected, 0L);
        } else if (!SQL_SUCCEEDED(rc)) {
            fail();
        } else {
            SQLSMALLINT columnCount = 0;
            SQLNumResultCols(stmt, &columnCount);
            // Only the first result with columns is fetched; later ones are passed over unread by
            // SQLMoreResults.
            if (columnCount > 0 && !result.hasRows) {
                result.hasRows = true;
                for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columnCount); ++c) {
                    SQLWCHAR name[256] = {};
                    SQLSMALLINT nameLength = 0, dataType = 0, decimals = 0, nullable = 0;
                    SQLULEN size = 0;
                    SQLDescribeColW(stmt, c, name, 256, &nameLength, &dataType, &size, &decimals, &nullable);
                    SQLWCHAR typeName[128] = {};
                    SQLSMALLINT typeLength = 0;
                    SQLColAttributeW(stmt, c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeLength, nullptr);
                    SQLLEN autoIncrement = 0;
                    SQLColAttributeW(stmt, c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoIncrement);
                    TdsColumn column;
                    column.name = fromWide(name, std::min<SQLSMALLINT>(nameLength, 255));
                    // The type name's length comes in bytes, so it is halved to characters.
                    column.typeName = fromWide(typeName, std::min<SQLSMALLINT>(typeLength / 2, 127));
                    // A size of 0 or at least 0x3FFFFFFF is taken as unbounded, which makes a
                    // (max) type long and its size 0.
                    const bool unbounded = size == 0 || size >= 0x3FFFFFFF;
                    column.adoType = adoTypeOfSqlServerType(column.typeName, unbounded ? -1 : 0);
                    column.size = unbounded ? 0 : std::uint32_t(size);
                    // For decimal and numeric the reported column size is the precision.
                    column.precision = dataType == SQL_DECIMAL || dataType == SQL_NUMERIC ? int(size) : 0;
                    column.scale = decimals;
                    column.nullable = nullable != SQL_NO_NULLS;
                    column.autoIncrement = autoIncrement == SQL_TRUE;
                    result.columns.push_back(std::move(column));
                }
                for (;;) {
                    const SQLRETURN fetched = SQLFetch(stmt);
                    if (fetched == SQL_NO_DATA)
                        break;
                    if (!SQL_SUCCEEDED(fetched))
                        fail();
                    std::vector<DbValue> row;
                    row.reserve(result.columns.size());
                    for (size_t c = 0; c < result.columns.size(); ++c)
                        row.push_back(readValue(stmt, SQLUSMALLINT(c + 1), result.columns[c]));
                    result.rows.push_back(std::move(row));
                }
            } else if (columnCount == 0) {
                // A count of -1 means unknown and is not added; two updates changing 1 and 2 rows
                // give rowsAffected 3.
                SQLLEN count = -1;
                if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)) && count >= 0)
                    result.rowsAffected = (result.rowsAffected < 0 ? 0 : result.rowsAffected) + long(count);
            }
        }
        // Moves to the next statement's result; SQL_NO_DATA ends the batch.
        rc = SQLMoreResults(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail();
    }
    return result;
}

}  // namespace morvik
