#pragma once

class QString;
class QWidget;

namespace morvik {

// What assistive technology (a screen reader such as Orca) announces for a control:
// a name that says what the control is for, and a description where there is more
// to say than the name, e.g. what its tooltip or its help text tells a sighted user.
// The control keeps its object name; these texts are only what a person hears.
//
// An editable combo box passes the name on to its text field, which holds the
// text the user types and is what a screen reader reads while typing.
void nameForScreenReader(QWidget* control, const QString& name, const QString& description);
void nameForScreenReader(QWidget* control, const QString& name);

// For a control whose name is what it shows (a label): only the description.
void describeForScreenReader(QWidget* control, const QString& description);

}  // namespace morvik
