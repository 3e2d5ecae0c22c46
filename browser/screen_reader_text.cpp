/*
 * Sets what assistive technology announces for a control. The two-argument form clears the
 * description, and describeForScreenReader leaves the name as it was.
 */
#include "screen_reader_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>

namespace morvik {

void nameForScreenReader(QWidget* control, const QString& name, const QString& description)
{
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
    // A combo box that is not editable has no line edit, so only an editable one gets the texts
    // copied to its field.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
        combo->lineEdit()->setAccessibleName(name);
        combo->lineEdit()->setAccessibleDescription(description);
    }
}

void nameForScreenReader(QWidget* control, const QString& name)
{
    nameForScreenReader(control, name, QString());
}

void describeForScreenReader(QWidget* control, const QString& description)
{
    control->setAccessibleDescription(description);
}

}  // namespace morvik
