#include "instance_listing.h"

#include "dbconn/connection.h"
#include "dbconn/database_entry.h"
#include "dbconn/recordset.h"

namespace morvik {

namespace {
// Closes both on every way out of a listing.
struct CloseAfterListing {
    Connection& cn;
    Recordset& rs;
    ~CloseAfterListing()
    {
        try {
            if (rs.State() == adStateOpen)
                rs.Close();
            if (cn.State() == adStateOpen)
                cn.Close();
        } catch (...) {
            // Nothing is left to report: the listing already failed or is done.
        }
    }
};
}  // namespace

QStringList listInstanceDatabases(const QString& instance, std::unique_ptr<Connection>& cn,
                                  std::unique_ptr<Recordset>& rs)
{
    if (!cn)
        cn = std::make_unique<Connection>();
    if (!rs)
        rs = std::make_unique<Recordset>();
    CloseAfterListing closer{*cn, *rs};

    if (cn->State() == adStateOpen)
        cn->Close();
    cn->Open(instanceListingConnectionString(instance));
    rs->Open(QStringLiteral("select name from sysdatabases where dbid > 4 order by name"), *cn, adOpenKeyset,
             adLockReadOnly);
    QStringList entries;
    for (; !rs->Eof(); rs->MoveNext())
        entries << instance + QLatin1Char('$') + rs->field(0).text();
    return entries;
}

}  // namespace morvik
