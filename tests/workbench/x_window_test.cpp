// zalbench itself on a virtual X screen (Xvfb), driven through the X server
// as a user drives it: keys pressed with XTest, the screen read back with
// XGetImage. The recording double, next to a copy of the program, takes two
// seconds a run, during which the program holds its one thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_screen.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

using namespace std::chrono_literals;

// Starts the program with the variables given on top of this one's
// environment; ended with SIGTERM when the object goes.
class Started {
public:
    Started(const std::vector<std::string>& args, const std::vector<std::string>& env, bool quiet) {
        std::vector<std::string> variables(env);
        for (char** each = environ; *each; ++each) variables.emplace_back(*each);
        std::vector<char*> argv, envp;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        for (const std::string& variable : variables)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Started() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// A virtual screen of its own for the test, on a free display; an empty
// name when Xvfb did not start.
class Screen {
public:
    Screen() {
        try {
            xvfb_.emplace(XVFB);
        } catch (const std::exception&) {
            return;
        }
    }
    const std::string& name() const { return xvfb_ ? xvfb_->display() : none_; }

private:
    std::optional<testing_support::XScreen> xvfb_;
    std::string none_;
};

// A rectangle of the window, in its pixels.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom outside
    bool Empty() const { return right <= left || bottom <= top; }
    bool Within(const Box& other) const {
        return left >= other.left && top >= other.top && right <= other.right &&
               bottom <= other.bottom;
    }
};

class XWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
        display = XOpenDisplay(screen.name().c_str());
        ASSERT_NE(display, nullptr);
        fs::copy_file(ZALBENCH, dir.path() / "zalbench");
        fs::copy_file(RECORDING_DOUBLE, dir.path() / "ZAL.dll");
    }
    void TearDown() override {
        program.reset();
        if (display) XCloseDisplay(display);
    }

    // Starts zalbench and waits for its window to be shown and drawn.
    void Start() {
        program.emplace(
            std::vector<std::string>{(dir.path() / "zalbench").string()},
            std::vector<std::string>{"DISPLAY=" + screen.name(), "QT_QPA_PLATFORM=xcb",
                                     "ZAL_DOUBLE_RUN_MS=2000",
                                     "ZAL_DOUBLE_RECORD=" + (dir.path() / "calls").string(),
                                     "XDG_STATE_HOME=" + (dir.path() / "state").string()},
            false);
        ASSERT_GT(program->pid(), 0);
        for (auto until = std::chrono::steady_clock::now() + 20s;
             !window && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(50ms);
            window = Find();
        }
        ASSERT_NE(window, 0u) << "no window \"ZAL Demo\"";
        XWindowAttributes attributes;
        for (int i = 0; i < 200; ++i) {
            XGetWindowAttributes(display, window, &attributes);
            if (attributes.map_state == IsViewable) break;
            std::this_thread::sleep_for(50ms);
        }
        width = attributes.width;
        height = attributes.height;
        // The keyboard to the window, as a window manager gives it.
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XFlush(display);
        Steady();
    }

    Window Find() {
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(display, children[i], name, 0, 64, False, AnyPropertyType, &type,
                                   &format, &items, &after, &value) == Success &&
                value) {
                if (std::string(reinterpret_cast<char*>(value), items) == "ZAL Demo")
                    found = children[i];
                XFree(value);
            }
        }
        if (children) XFree(children);
        return found;
    }

    void Key(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
    }
    void Type(const std::string& text) {
        for (const char c : text) Key(c == ' ' ? XK_space : c == '=' ? XK_equal : KeySym(c));
    }

    // The window's pixels as the screen shows them.
    std::vector<unsigned long> Picture() {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image) return pixels;
        pixels.reserve(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return pixels;
    }
    // The picture once it stays the same for 300 ms (the program drew what it
    // was given).
    std::vector<unsigned long> Steady() {
        std::vector<unsigned long> last = Picture();
        auto since = std::chrono::steady_clock::now();
        for (auto until = since + 10s; std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(50ms);
            std::vector<unsigned long> now = Picture();
            if (now != last) {
                last = std::move(now);
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= 300ms) {
                break;
            }
        }
        return last;
    }
    // The pixels that change on their own, the caret's blink: those that
    // differ in pictures taken over a little more than one blink.
    std::vector<bool> Blinking() {
        const std::vector<unsigned long> first = Picture();
        std::vector<bool> blinking(first.size(), false);
        for (auto until = std::chrono::steady_clock::now() + 1200ms;
             std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(50ms);
            const std::vector<unsigned long> now = Picture();
            for (size_t at = 0; at < first.size() && at < now.size(); ++at) {
                if (now[at] != first[at]) blinking[at] = true;
            }
        }
        return blinking;
    }
    // Where two pictures differ, but for the pixels that blink.
    Box Changed(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b,
                const std::vector<bool>& blinking = {}) const {
        Box box{width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t at = static_cast<size_t>(y) * width + x;
                if (at >= a.size() || at >= b.size() || a[at] == b[at]) continue;
                if (at < blinking.size() && blinking[at]) continue;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
        return box;
    }

    size_t Runs() {
        const fs::path calls = dir.path() / "calls";
        if (!fs::exists(calls)) return 0;
        const std::string text = ReadFile(calls);
        size_t count = 0;
        for (size_t at = text.find("RunText("); at != std::string::npos;
             at = text.find("RunText(", at + 1))
            ++count;
        return count;
    }
    // Waits until the calls file holds `runs` runs and the last one's
    // listings (the run returned).
    bool WaitForRuns(size_t runs, bool returned) {
        for (auto until = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
            if (Runs() < runs) continue;
            if (!returned) return true;
            const std::string text = ReadFile(dir.path() / "calls");
            const size_t listed = text.rfind("GetFunctionStack()");
            if (listed != std::string::npos && listed > text.rfind("RunText(")) return true;
        }
        return false;
    }

    static inline Screen screen;
    TempDir dir;
    Display* display = nullptr;
    std::optional<Started> program;
    Window window = 0;
    int width = 0, height = 0;
};

// "Running..." is on the screen, in the status line, while the run holds the
// window; keys pressed meanwhile (F5 twice, letters) are dropped when it
// returns, what was typed before is run.
TEST_F(XWindow, ARunShowsRunningAndDropsTheKeysPressedMeanwhile) {
    Start();
    Type("x = 1");
    const std::vector<bool> blinking = Blinking();
    const std::vector<unsigned long> before = Steady();
    Key(XK_F5);
    ASSERT_TRUE(WaitForRuns(1, false)) << ReadFile(dir.path() / "calls");
    std::this_thread::sleep_for(300ms);
    const std::vector<unsigned long> during = Picture();
    Key(XK_F5);
    Key(XK_F5);
    Type("abc");
    ASSERT_TRUE(WaitForRuns(1, true));
    const std::vector<unsigned long> after = Steady();

    // The status line, under the menu bar (the window is the client area of
    // 868 x 532 and the bar above it): 8, 363, 351 x 19 in the client area.
    const int bar = height - 532;
    const Box status{8, bar + 363, 8 + 351, bar + 363 + 19};
    // The caret may blink in between: the run holds it in either phase.
    const Box changed = Changed(before, during, blinking);
    EXPECT_FALSE(changed.Empty()) << "nothing new on the screen during the run";
    EXPECT_TRUE(changed.Within(status))
        << changed.left << " " << changed.top << " " << changed.right << " " << changed.bottom;
    // Afterwards the status line is as before (the caret where it was);
    // what the run gave fills Result, Log and Stacks.
    const Box since = Changed(before, after);
    EXPECT_FALSE(since.Empty());
    for (int y = status.top; y < status.bottom; ++y) {
        for (int x = status.left; x < status.right; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            ASSERT_EQ(before.at(at), after.at(at)) << "status line at " << x << ", " << y;
        }
    }

    // The keys pressed during the run ran nothing and typed nothing.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Runs(), 1u) << ReadFile(dir.path() / "calls");
    Key(XK_F5);
    ASSERT_TRUE(WaitForRuns(2, true));
    const std::string calls = ReadFile(dir.path() / "calls");
    EXPECT_EQ(calls.find("abc"), std::string::npos) << calls;
    EXPECT_EQ(calls.rfind("RunText(\"x = 1\""), calls.rfind("RunText(")) << calls;
}

}  // namespace
