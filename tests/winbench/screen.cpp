#include "tests/winbench/screen.h"

#include <cstdlib>

#include "tests/support/process.h"

namespace winbench {

VirtualScreen::VirtualScreen() : xvfb_(WINBENCH_XVFB, "1920x1200x24") {
    // A program that finds no X resources at all looks for their files again
    // at every lookup; Wine looks one up each time a window selects a font.
    setenv("XENVIRONMENT", WINBENCH_XRESOURCES, 1);
}

VirtualScreen::~VirtualScreen() {
    if (!prefix_.empty()) {
        testing_support::ProcessOptions options;
        options.env = {{"WINEPREFIX", prefix_}};
        try {
            testing_support::RunProcess(WINBENCH_WINESERVER, {"-k"}, options);
        } catch (...) {
            // The screen goes all the same.
        }
    }
}

}  // namespace winbench
