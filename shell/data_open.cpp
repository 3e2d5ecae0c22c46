// The main window's part in opening and closing databases: opendat, the open
// dialog's menu item and files dropped on the table list.
#include "data_window.h"

#include "dbconn/connection.h"
#include "dbconn/database_entry.h"
#include "dbconn/database_in_use.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "dbconn/remembered_databases.h"
#include "open_dialog_host.h"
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
        cn.Open(connectionString);
        setTag(connectionString);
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
