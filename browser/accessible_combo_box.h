#pragma once

namespace morvik {

// On Linux Qt announces a combo box by its current text alone, so a box holding
// "列名" or "SQLEXPRESS" never says what it is for. After this call every combo
// box announces its accessible name when it has one (its current text otherwise),
// with the current text as its value. A window calls it before it makes its first
// combo box: a box asked for its interface while it is being built keeps that
// interface for its whole life. Calling it again does nothing.
void installAccessibleComboBoxes();

}  // namespace morvik
