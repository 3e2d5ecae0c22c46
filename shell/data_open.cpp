// The main window's part in opening and closing databases: opendat, the open
// dialog's menu item and files dropped on the table list.
#include "data_window.h"

#include "dbconn/connection.h"
#include "dbconn/database_entry.h"
#include "dbconn/database_in_use.h"
#include "dbconn/db_error.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "dbconn/remembered_databases.h"
#include "open_dialog_host.h"
#include "password_dialog.h"
#include "table_list.h"

#include <exception>

namespace morvik {

void Data::opendat(const QString& connectionString)
{
    // Any failure ends the operation where it happened; what was done stays done
    // and the database is not remembered.
    try {
        st.closeConnection();
        Connection& cn = st.connection();
        // An encrypted file asks for its password, again after a wrong one;
        // 取消 ends the open quietly. The string with the password lives only
        // in the connection and in Tag (to reopen after a backup or a
        // compaction); the remembered entry is made from the string without it.
        QString opened = connectionString;
        for (;;) {
            try {
                cn.Open(opened);
                break;
            } catch (const DbPasswordError& refused) {
                const std::optional<QString> password =
                    askDatabasePassword(this, entryOfConnectionString(connectionString), refused.wrongPassword());
                if (!password)
                    return;
                opened = withDatabasePassword(connectionString, *password);
            }
        }
        setTag(opened);
        List1->clear();
        st.rs = cn.OpenSchema(adSchemaTables);
        // Views and system tables are left out; the catalog's order is kept. The
        // schema stays open, at its end.
        for (Recordset& rs = *st.rs; !rs.Eof(); rs.MoveNext()) {
            if (rs.field(QStringLiteral("TABLE_TYPE")).text() == QLatin1String("TABLE"))
                List1->addItem(rs.field(QStringLiteral("table_name")).text());
        }
        rememberDatabase(rememberedKey(connectionString), entryOfConnectionString(connectionString));
        // The database opened for reading only: another program has it open.
        if (const std::optional<QString> notice = inUseNotice(cn))
            showMessage(this, *notice);
    } catch (const std::exception&) {
        showMessage(this, QStringLiteral("数据打开错误"));
    }
}

void Data::opendata_Click()
{
    OpenDialogHost::instance().show(this);
}

void Data::List1_OLEDragDrop(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The file's kind is not checked: a file that is no database fails in opendat.
    opendat(accessConnectionString(paths.first()));
}

}  // namespace morvik
