#include "tests/support/x_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <stdexcept>

namespace xkeys {

struct Keyboard::Connection {
    Display* display = nullptr;
};

Keyboard::Keyboard(const std::string& display) : x_(new Connection) {
    x_->display = XOpenDisplay(display.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (!x_->display || !XTestQueryExtension(x_->display, &event, &error, &major, &minor)) {
        if (x_->display) XCloseDisplay(x_->display);
        delete x_;
        throw std::runtime_error("cannot open " + display + " with XTest");
    }
    FindSpareKeys();
}

Keyboard::~Keyboard() {
    if (spare_) Bind(spare_, 0);
    XCloseDisplay(x_->display);
    delete x_;
}

void Keyboard::FindSpareKeys() {
    Display* d = x_->display;
    XSync(d, False);
    int low = 0, high = 0;
    XDisplayKeycodes(d, &low, &high);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perKey);
    std::vector<int> empty;
    for (int code = low; code <= high; ++code) {
        bool bound = false;
        for (int i = 0; i < perKey; ++i)
            bound = bound || map[(code - low) * perKey + i] != NoSymbol;
        if (!bound) empty.push_back(code);
    }
    XFree(map);
    if (empty.size() < 2) throw std::runtime_error("the keymap has no spare key codes");
    // The spare key as xdotool picks it (the first free), the marker the
    // last.
    if (spare_ == 0 || std::find(empty.begin(), empty.end(), spare_) == empty.end()) {
        spare_ = empty.front();
    }
    marker_ = empty.back() == spare_ ? empty[empty.size() - 2] : empty.back();
}

void Keyboard::Press(int keycode, bool down) {
    XTestFakeKeyEvent(x_->display, static_cast<unsigned>(keycode), down ? True : False, 0);
    XFlush(x_->display);
}

void Keyboard::Tap(int keycode) {
    Press(keycode, true);
    Press(keycode, false);
}

int Keyboard::KeycodeOf(unsigned long keysym, bool* shift) const {
    Display* d = x_->display;
    int low = 0, high = 0;
    XDisplayKeycodes(d, &low, &high);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perKey);
    int found = 0;
    for (int code = low; code <= high && !found; ++code) {
        for (int i = 0; i < std::min(perKey, 2); ++i) {
            if (map[(code - low) * perKey + i] == keysym) {
                found = code;
                *shift = i == 1;
                break;
            }
        }
    }
    XFree(map);
    return found;
}

void Keyboard::Bind(int keycode, unsigned long keysym) {
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(x_->display, keycode, 2, both, 1);
    XSync(x_->display, False);
}

void Keyboard::Sync() { XSync(x_->display, False); }

unsigned long Keyboard::WindowNamed(const std::string& part) const {
    Display* d = x_->display;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::string(name).find(part) != std::string::npos) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

void Keyboard::FocusWindow(unsigned long window) {
    XSetInputFocus(x_->display, window, RevertToParent, CurrentTime);
    XSync(x_->display, False);
}

}  // namespace xkeys
