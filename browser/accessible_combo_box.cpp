/*
 * Gives every QComboBox an accessibility interface of its own, installed as a Qt accessible
 * factory. The interface reports the shown text as the value, and also as the name when the box
 * has no accessible name. It exposes the popup list as child 0 and, for an editable box, the line
 * edit as child 1. Two action names both toggle the popup, and installAccessibleComboBoxes
 * installs the factory at most once per process.
 */
#include "accessible_combo_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace morvik {

namespace {

// A combo box to assistive technology: its drop-down list and, when editable, its
// text field as children; the list can be opened and closed by an action.
class AccessibleComboBox : public QAccessibleWidget {
public:
    explicit AccessibleComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        // An editable box takes the line edit's text, which is what the user has typed, rather
        // than the current item's text.
        const QString value = box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        if (t == QAccessible::Value)
            return value;
        // A name set on the box wins; only an unnamed box falls back to its shown text.
        if (t == QAccessible::Name && box()->accessibleName().isEmpty())
            return value;
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    // Mirrors child(): the line edit of a box that is not editable gets -1, just as child(1) gives
    // null for it.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    // The box keeps the keyboard focus for its text field; the field is where the
    // typing goes.
    QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Expanded follows the popup view's visibility, so it matches what doAction toggles.
        s.expanded = box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& action) override
    {
        // Any other action name does nothing; both listed names open a closed list and close an
        // open one.
        if (action != showMenuAction() && action != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* comboBoxFactory(const QString& className, QObject* object)
{
    // The class name and the cast must both match; any other object gets null here.
    if (className == QLatin1String("QComboBox"))
        if (auto* box = qobject_cast<QComboBox*>(object))
            return new AccessibleComboBox(box);
    return nullptr;
}

}  // namespace

void installAccessibleComboBoxes()
{
    // The static flag makes a repeated call return before the factory is installed a second time.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(comboBoxFactory);
}

}  // namespace morvik
