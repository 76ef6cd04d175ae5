// The recovery copies of real zalbench windows, each its own process, on a
// virtual X screen of the test's own (Xvfb): keys typed through the X server
// (XTest), a window closed as a window manager's close button asks, another
// killed, and what the copies in the state folder hold after each step.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_screen.h"

extern char** environ;

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using namespace std::chrono_literals;

namespace {

// Starts a program with the variables added to the test's, its output
// thrown away; its process id.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> owned = args;
    std::vector<char*> argv;
    for (std::string& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(env);
    for (char** each = environ; *each; ++each) environment.emplace_back(*each);
    std::vector<char*> envp;
    for (std::string& each : environment) envp.push_back(each.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + args.front());
    return pid;
}

// Waits for the condition, up to `limit`.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Xvfb on a free display, and the test's connection to it.
class Screen {
public:
    Screen() : xvfb_(ZAL_XVFB) {
        display_ = XOpenDisplay(xvfb_.display().c_str());
        if (!display_) throw std::runtime_error("cannot open " + xvfb_.display());
    }
    ~Screen() {
        if (display_) XCloseDisplay(display_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const std::string& Name() const { return xvfb_.display(); }

    // The viewable top-level window of the process; 0 when there is none.
    Window WindowOf(pid_t pid) {
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            return 0;
        }
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data && items == 1 &&
                *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
                XWindowAttributes attributes;
                char* title = nullptr;
                if (XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.map_state == IsViewable &&
                    XFetchName(display_, children[i], &title) && title &&
                    std::string(title) == "ZAL Demo") {
                    found = children[i];
                }
                if (title) XFree(title);
            }
            if (data) XFree(data);
        }
        if (children) XFree(children);
        return found;
    }

    // Gives the window the keyboard, as a window manager would, and types
    // the letters (and spaces) through XTest.
    void Type(Window window, const std::string& letters) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(300ms);
        for (const char letter : letters) {
            const std::string name = letter == ' ' ? "space" : std::string(1, letter);
            const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
            XSync(display_, False);
            std::this_thread::sleep_for(20ms);
        }
    }

    // What a window manager's close button sends.
    void AskToClose(Window window) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

private:
    testing_support::XScreen xvfb_;
    Display* display_ = nullptr;
};

class Windows : public ::testing::Test {
protected:
    // A zalbench window on the screen, keeping its copies in the test's
    // state folder.
    pid_t Start() {
        const pid_t pid = Spawn(
            {ZALBENCH}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + screen.Name(),
                         "XDG_STATE_HOME=" + (dir.path() / "state").string(),
                         "HOME=" + dir.path().string(), "LSAN_OPTIONS=suppressions=" ZAL_LEAKS});
        started.push_back(pid);
        return pid;
    }
    Window Shown(pid_t pid) {
        Window window = 0;
        EXPECT_TRUE(Within(20s, [&] { return (window = screen.WindowOf(pid)) != 0; }));
        return window;
    }
    // The process's exit status once it ends within the limit; nothing when
    // it does not.
    static std::optional<int> Ended(pid_t pid, std::chrono::milliseconds limit) {
        int status = 0;
        if (!Within(limit, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
            return std::nullopt;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void TearDown() override {
        for (const pid_t pid : started) {
            if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
        }
    }
    fs::path Copy(int slot) {
        return dir.path() / "state" / "zalbench" / ("recovery-" + std::to_string(slot) + ".es");
    }
    // What the copy holds, once it holds `text`.
    bool Holds(int slot, const std::string& text) {
        return Within(10s, [&] { return fs::exists(Copy(slot)) && ReadFile(Copy(slot)) == text; });
    }

    Screen screen;
    TempDir dir;
    std::vector<pid_t> started;
};

TEST_F(Windows, TwoWindowsKeepTheirOwnCopiesAndAKilledOnesComesBack) {
    // Window A: typed, never run; the copy follows within seconds.
    const pid_t a = Start();
    const Window windowA = Shown(a);
    ASSERT_NE(windowA, 0u);
    screen.Type(windowA, "typed in a");
    EXPECT_TRUE(Holds(1, "typed in a"));
    // Window B starts while A lives: it takes nothing of A's, so closing it
    // asks nothing, and A's copy stays.
    const pid_t b = Start();
    const Window windowB = Shown(b);
    ASSERT_NE(windowB, 0u);
    screen.AskToClose(windowB);
    EXPECT_EQ(Ended(b, 10s), 0);
    EXPECT_EQ(ReadFile(Copy(1)), "typed in a");
    // Another window, typed in, keeps a copy of its own.
    const pid_t other = Start();
    const Window windowOther = Shown(other);
    ASSERT_NE(windowOther, 0u);
    screen.Type(windowOther, "other");
    EXPECT_TRUE(Holds(2, "other"));
    // A is killed. A window started then gives A's script back (not the
    // other's, whose window lives), the copy now its own: what it types
    // goes into that copy, before A's text (the caret at the start).
    kill(a, SIGKILL);
    EXPECT_EQ(Ended(a, 5s), 128 + SIGKILL);
    const pid_t c = Start();
    const Window windowC = Shown(c);
    ASSERT_NE(windowC, 0u);
    screen.Type(windowC, "c ");
    EXPECT_TRUE(Holds(1, "c typed in a"));
    EXPECT_EQ(ReadFile(Copy(2)), "other");
}

}  // namespace
