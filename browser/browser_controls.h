#pragma once

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QScrollBar;
class QWidget;

namespace morvik {

class ListView;

// The main window's controls that the table browser reads and changes.
struct BrowserControls {
    QWidget* window = nullptr;  // parent of message boxes
    QListWidget* List1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QScrollBar* HS1 = nullptr;
    ListView* ListView1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QMenu* editmenu = nullptr;
};

}  // namespace morvik
