// A virtual X screen (Xvfb) for Windows programs run under Wine, and the
// helpers the workbench's Wine tests share.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "tests/support/x_screen.h"

namespace winbench {

class VirtualScreen {
public:
    // Starts Xvfb on a free display, 1920 x 1200 pixels; throws if it cannot.
    // The programs this process starts from then on read their X resources
    // from a file of the build's (XENVIRONMENT), as the screen has none.
    VirtualScreen();
    // Stops Wine's server of the prefix (Wine's processes hold connections to
    // the screen), then Xvfb.
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // The value for DISPLAY, e.g. ":1".
    const std::string& display() const { return xvfb_.display(); }
    // The Wine prefix whose server is stopped with the screen.
    void UsePrefix(const std::string& prefix) { prefix_ = prefix; }

private:
    testing_support::XScreen xvfb_;
    std::string prefix_;
};

using testing_support::WindowsPath;

}  // namespace winbench
