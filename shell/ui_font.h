#pragma once

#include <QFont>

namespace morvik {

// The font of the program's windows: a CJK sans face, 12 pixels high (9 points at
// 96 dots per inch), whose line spacing lets the three-line totals label fit the
// height the layout gives it.
QFont uiFont();

}  // namespace morvik
