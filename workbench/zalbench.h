// The workbench program, whatever entry point the platform calls it from.
#pragma once

// Creates the application and its main window, runs the message loop until
// the window is closed and returns the exit status, 0.
int Zalbench();
