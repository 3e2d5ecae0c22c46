#pragma once

namespace morvik {

class Data;

// A new main window, not yet shown, whose closing may end the program. The program
// starts with one; the open dialog makes another when it outlived the last.
Data* newMainWindow();

}  // namespace morvik
