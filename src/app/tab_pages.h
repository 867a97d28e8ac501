// Puts every tab page into the main window; the program, the screenshot tool and the
// end-to-end tests build the same window through it.
#pragma once

#include "vantrel_main_window.h"

namespace app {

void AddTabPages(shell::frmVantrel& window);

}  // namespace app
