#pragma once

#include <cstdint>
#include <memory>

namespace morvik {

class Connection;
class Recordset;

// What the grid shows, and so what a saved cell means.
enum Mode : std::uint8_t {
    design = 0,  // the columns of a table; a saved cell changes a column's default
    browse = 1,  // records of a table or of a statement; a saved cell changes a field
    adding = 2,  // a new grid row waits to be written as a record
};

// Flags that hold -1 for true and 0 for false, as the editor's change logic expects.
using Flag16 = std::int16_t;
inline constexpr Flag16 flagTrue = -1;
inline constexpr Flag16 flagFalse = 0;

// The editor's state, owned by the main window and shared by every operation on
// the open database. Fields in the order the window declares them; all start at zero.
struct MainState {
    MainState();
    ~MainState();
    MainState(const MainState&) = delete;
    MainState& operator=(const MainState&) = delete;

    std::unique_ptr<Connection> cn;  // created on first use, reopened per database
    std::unique_ptr<Recordset> rs;   // created on first use; may be replaced
    std::int32_t curpos = 0;         // record position of the current row in browse; 0 none
    std::int32_t curcol = 0;         // 0-based grid column last clicked
    std::int32_t currow = 0;         // 1-based grid row; 0 none
    Flag16 changed = flagFalse;      // the user changed the editor's text since it was filled
    Flag16 filling = flagFalse;      // the program is filling the editor
    Mode mode = design;

    // The connection, created the first time it is needed.
    Connection& connection();
    bool connectionOpen() const;
    // Closes the connection when it is open; nothing else.
    void closeConnection();
};

}  // namespace morvik
