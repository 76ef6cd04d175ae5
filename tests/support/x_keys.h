// Keys made by a real X server (XTest) and its keymap changed, on a
// connection of the test's own (apart from Qt's, or Wine's), on a virtual
// screen (tests/support/x_screen.h). Kept out of the Qt code: Xlib's macros
// clash with Qt's names.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace xkeys {

class Keyboard {
public:
    // Throws when the display cannot be opened or has no XTest.
    explicit Keyboard(const std::string& display);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Two key codes the layout in force binds nothing to: one that a
    // character the keymap lacks is bound to in turn, as xdotool binds it,
    // and one whose key tells the test that the program has taken every
    // event before it. Found again after each change of layout.
    void FindSpareKeys();
    int Marker() const { return marker_; }
    int Spare() const { return spare_; }
    // Presses and releases the key.
    void Tap(int keycode);
    // The key code and Shift for a key symbol of the layout in force, on its
    // first group; 0 when the layout lacks it.
    int KeycodeOf(unsigned long keysym, bool* shift) const;
    void Press(int keycode, bool down);
    // Binds the key code to the key symbol (0: to nothing).
    void Bind(int keycode, unsigned long keysym);
    // Waits until the server has done every request so far.
    void Sync();
    // A top-level window whose name holds the text; 0 when none does.
    unsigned long WindowNamed(const std::string& part) const;
    // Gives the window the keyboard focus, as a window manager would.
    void FocusWindow(unsigned long window);

private:
    struct Connection;
    Connection* x_ = nullptr;
    int spare_ = 0;
    int marker_ = 0;
};

}  // namespace xkeys
