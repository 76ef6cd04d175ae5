// A virtual X screen (Xvfb) of a test's own, on a free display. Needs no X
// library: the tests that talk to the screen open their own connections.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class XScreen {
public:
    // Starts the Xvfb program with one screen of the size ("1280x1024x24")
    // and waits until it takes clients; throws when it cannot start (the
    // program missing included).
    explicit XScreen(const std::string& xvfb, const std::string& size = "1280x1024x24");
    // Stops Xvfb.
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;
    // The value for DISPLAY, e.g. ":3".
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace testing_support
