// The filter and statement box: filters by a field's value or by criteria, or a statement's result.
#include "table_browser.h"

#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/main_state.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "dbconn/sql_identifier.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace morvik {

bool isNumericText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return number.match(text).hasMatch();
}

QString fieldFilter(const QString& field, const QString& value)
{
    if (isNumericText(value))
        return bracketedName(field) + QLatin1Char('=') + value.trimmed();
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return bracketedName(field) + QStringLiteral("='") + quoted + QLatin1Char('\'');
}

void TableBrowser::Combo1_Click()
{
    const QString chosen = c_.Combo1->currentText();
    const QString typed = c_.Text2->text();
    if (chosen.isEmpty())
        return;
    // Filters and statements work on a result of records; the table list after an
    // open and the columns of a design view are left alone.
    if (!recordsShown()) {
        showMessage(c_.window, QStringLiteral("你输入的条件有误！"));
        return;
    }
    settleBeforeReload();
    Recordset* rs = st_.rs.get();
    try {
        if (chosen == QStringLiteral("..自定义")) {
            rs->setFilter(typed);
        } else if (chosen == QStringLiteral("取消筛选")) {
            rs->setFilter(QString());
        } else if (chosen == QStringLiteral("SQL语句")) {
            auto result = std::make_unique<Recordset>();
            result->setCursorLocation(rs->CursorLocation());
            result->Open(typed, *st_.cn, adOpenKeyset, adLockOptimistic);
            if (result->State() != adStateOpen) {
                // The statement returned no rows: it has been carried out, and the grid stays.
                showMessage(c_.window,
                            QStringLiteral("语句已执行，影响了 %1 条记录。").arg(result->RecordsAffected()));
                return;
            }
            result->setPageSize(rs->PageSize());
            rs->Close();
            st_.rs = std::move(result);
            rs = st_.rs.get();
        } else {
            rs->setFilter(fieldFilter(chosen, typed));
        }
        showTotals(*rs);
        resetPageBar(rs->PageCount());
        showdat(*rs, false);
    } catch (const std::exception&) {
        showMessage(c_.window, QStringLiteral("你输入的条件有误！"));
    }
}

}  // namespace morvik
