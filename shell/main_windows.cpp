/*
 * Creates a main window and registers it with AppLifetime before it is shown.
 */
#include "main_windows.h"

#include "app_lifetime.h"
#include "data_window.h"

namespace morvik {

Data* newMainWindow()
{
    auto* window = new Data;
    AppLifetime::watchMainWindow(window);
    return window;
}

}  // namespace morvik
