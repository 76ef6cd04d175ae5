// Where the main window's menus stand in its menu bar, and the items the
// form greys out in them.
#pragma once

// The Edit menu's place in the menu bar, and the Run menu's, with Go to
// Failing Line's place in it.
constexpr int kEditMenu = 1;
constexpr int kRunMenu = 2;
constexpr int kFailingLineItem = 1;
