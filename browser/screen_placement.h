#pragma once

class QWidget;

namespace morvik {

// Moves a top-level window so that its frame is centred on the available area
// of its screen (or of the primary screen before it has one).
void centreOnScreen(QWidget* window);

}  // namespace morvik
