// zalbench.exe's Text beside Wine's notepad, both typed into as users type:
// through the X server. The test starts its own virtual screen (Xvfb) and,
// in the Wine prefix named by WINBENCH_PREFIX, both programs through
// winbench_edit_probe.exe (edit_probe.cpp), which gives a program's window
// the focus, tells when the program has taken the keys so far and reads its
// edit back. The keys are made in the X server (XTest, xdotool) with the
// layout set as setxkbmap sets it (us, ru, de with its dead keys), and
// characters the keymap lacks are bound in turn to a spare key, as
// on-screen keyboards and xdotool type them. Both edits are EDIT controls:
// where zalbench.exe ends up holding another text than notepad, the fault is
// the workbench's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_keys.h"
#include "tests/winbench/line_process.h"
#include "tests/winbench/screen.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned long kF24 = 0xFFD5;  // the marker key's symbol
constexpr int kVkF24 = 0x87;            // and Windows' key for it
constexpr int kTextId = 100;            // zalbench's Text control

// Runs a tool of the X server's (xdotool, setxkbmap) to its end; its exit
// status.
int Tool(const std::string& display, const char* tool, const std::vector<std::string>& args) {
    testing_support::ProcessOptions options;
    options.env = {{"DISPLAY", display}};
    return testing_support::RunProcess(tool, args, options).status;
}

// The words of a text split at its spaces.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

struct Step {
    enum Kind {
        Type,      // xdotool type: what the layout lacks it binds in turn
        Keys,      // xdotool key with these key symbols (keys of the layout)
        Unmapped,  // each character bound in turn to a spare key by the test
    } kind;
    std::string text;
};

struct Case {
    const char* what;
    const char* layout;  // setxkbmap's arguments
    std::vector<Step> steps;
    const char* expected;  // what notepad holds, as a check of the path (none: not checked)
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

std::vector<Case> Cases() {
    return {
        {"ru: a Russian word on the layout's own keys",
         "ru",
         {{Step::Keys, "Cyrillic_pe Cyrillic_er Cyrillic_i Cyrillic_ve Cyrillic_ie Cyrillic_te"},
          {Step::Keys, "space shift+Cyrillic_ie Cyrillic_io Cyrillic_hardsign"}},
         "привет Еёъ"},
        {"ru: Russian words typed as xdotool types them",
         "ru",
         {{Step::Type, "привет, мир"}},
         "привет, мир"},
        {"ru: Ctrl with the layout's keys (Ctrl+A's key selects all, Ctrl+Z's undoes)",
         "ru",
         {{Step::Keys, "Cyrillic_ya Cyrillic_che ctrl+Cyrillic_ef"},
          {Step::Keys, "Cyrillic_sha space Cyrillic_yu"},
          {Step::Keys, "BackSpace ctrl+Cyrillic_ya Cyrillic_e"}},
         nullptr},
        // Wine takes the key that switches the group as Caps Lock too: both
        // programs get the Russian letters in capitals. On a loaded machine
        // Wine has translated a letter with the group the server had by
        // then (the switch back overtook the letter before it, while Caps
        // Lock's own state kept its order): each switch is taken before the
        // keys after it are pressed.
        {"us,ru with the group switched",
         "-layout us,ru -option grp:caps_toggle",
         {{Step::Keys, "a b"},
          {Step::Keys, "Caps_Lock"},
          {Step::Keys, "Cyrillic_a Cyrillic_zhe"},
          {Step::Keys, "Caps_Lock"},
          {Step::Keys, "c"}},
         nullptr},
        {"ru: Enter, Tab and moves between Russian words",
         "ru",
         {{Step::Type, "да нет"},
          {Step::Keys, "Return Tab Cyrillic_o Left Left BackSpace End"},
          {Step::Type, "щ"}},
         "да нет\tощ"},
        {"ru: a burst of characters the keymap lacks", "ru", {{Step::Type, "aжbю😀c"}}, "aжbю😀c"},
        {"us: a burst of characters the keymap lacks", "us", {{Step::Type, "aжbю😀c"}}, "aжbю😀c"},
        {"us: the burst, each bound in turn to a spare key by the test",
         "us",
         {{Step::Unmapped, "aжbю😀c"}},
         "aжbю😀c"},
        {"de: dead keys, then what the layout lacks",
         "de",
         {{Step::Keys, "dead_acute e dead_circumflex a dead_grave space z y adiaeresis ssharp"},
          {Step::Type, "ж😀"},
          {Step::Keys, "dead_circumflex o"}},
         "éâ`zyäßж😀ô"},
    };
}

// One of the two programs, through the probe.
struct Edit {
    std::string name;
    int number = 0;         // the probe's
    unsigned long xid = 0;  // its window on the X server
};

class Typing : public testing::TestWithParam<Case> {
public:
    static void SetUpTestSuite() {
        const char* prefix = std::getenv("WINBENCH_PREFIX");
        if (!prefix || !*prefix) throw std::runtime_error("WINBENCH_PREFIX is not set");
        screen_ = new winbench::VirtualScreen;
        screen_->UsePrefix(prefix);
        folder_ = new testing_support::TempDir;
        fs::copy_file(fs::path(ZAL_WINDOWS_BUILD_DIR) / "bin" / "zalbench.exe",
                      folder_->path() / "zalbench.exe");
        keyboard_ = new xkeys::Keyboard(screen_->display());
        probe_ = new winbench::LineProcess(
            WINBENCH_LOADER, {WINBENCH_EDIT_PROBE},
            {{"WINEPREFIX", prefix},
             {"WINEARCH", WINBENCH_WINEARCH},
             {"WINEDEBUG", "-all"},
             {"DISPLAY", screen_->display()},
             {"LC_ALL", "C.UTF-8"},
             {"WINBENCH_STATE", winbench::WindowsPath(folder_->path() / "state")}});
        edits_.push_back(Started("notepad", "start 0 notepad.exe", "Notepad"));
        edits_.push_back(Started("zalbench.exe",
                                 "start " + std::to_string(kTextId) + " " +
                                     winbench::WindowsPath(folder_->path() / "zalbench.exe"),
                                 "ZAL Demo"));
        // Under Wine, a program's first key through the X server is its
        // own: the marker key made before any other never reaches it. Each
        // takes a letter first, waited for in the edit.
        for (const Edit& edit : edits_) {
            const std::string number = std::to_string(edit.number);
            keyboard_->FocusWindow(edit.xid);
            Expect(probe_->Ask("focus " + number), "ok");
            Tool(screen_->display(), WINBENCH_XDOTOOL, {"type", "x"});
            for (int polls = 0; probe_->Ask("read " + number) != "text=x"; ++polls) {
                if (polls == 500) throw std::runtime_error(edit.name + " takes no keys");
                usleep(20000);
            }
        }
    }

    static void TearDownTestSuite() {
        try {
            if (probe_) probe_->Ask("quit");
        } catch (const std::exception&) {
            // The probe ended already: its programs went with it.
        }
        delete probe_;
        delete keyboard_;
        delete screen_;
        delete folder_;
        edits_.clear();
    }

protected:
    // What the edit holds after the steps, typed into it from empty.
    static std::string TypedInto(const Edit& edit, const std::string& layout,
                                 const std::vector<Step>& steps, int attempt) {
        Expect(probe_->Ask("clear " + std::to_string(edit.number)), "ok");
        keyboard_->FocusWindow(edit.xid);
        Expect(probe_->Ask("focus " + std::to_string(edit.number)), "ok");
        SetLayout(layout, edit);
        for (const Step& step : steps) {
            switch (step.kind) {
                case Step::Type: {
                    const std::string delay = std::to_string(40 << (2 * attempt));
                    EXPECT_EQ(Tool(screen_->display(), WINBENCH_XDOTOOL,
                                   {"type", "--delay", delay, step.text}),
                              0);
                    break;
                }
                case Step::Keys: {
                    std::vector<std::string> args{"key", "--delay", "20"};
                    for (std::string& key : Words(step.text)) args.push_back(std::move(key));
                    EXPECT_EQ(Tool(screen_->display(), WINBENCH_XDOTOOL, args), 0);
                    break;
                }
                case Step::Unmapped:
                    TypeUnmapped(step.text, edit);
                    break;
            }
            Settle(edit);
        }
        const std::string read = probe_->Ask("read " + std::to_string(edit.number));
        if (read.rfind("text=", 0) != 0) throw std::runtime_error(edit.name + ": " + read);
        return read.substr(5);
    }

private:
    static Edit Started(const std::string& name, const std::string& command,
                        const std::string& title) {
        Edit edit;
        edit.name = name;
        const std::string started = probe_->Ask(command);
        if (started.rfind("program=", 0) != 0) {
            throw std::runtime_error(name + " did not start: " + started);
        }
        edit.number = std::stoi(started.substr(8));
        edit.xid = keyboard_->WindowNamed(title);
        if (!edit.xid) throw std::runtime_error("no X window for " + name);
        return edit;
    }

    static void Expect(const std::string& answer, const std::string& wanted) {
        if (answer != wanted) throw std::runtime_error("the probe said " + answer);
    }

    // The layout for both, and the marker key bound to F24 in it; the
    // program has taken the new keymap before any key comes.
    static void SetLayout(const std::string& layout, const Edit& edit) {
        std::vector<std::string> args{"-option", ""};
        for (std::string& word : Words(layout)) args.push_back(std::move(word));
        if (Tool(screen_->display(), WINBENCH_SETXKBMAP, args) != 0) {
            throw std::runtime_error("setxkbmap " + layout + " failed");
        }
        keyboard_->FindSpareKeys();
        keyboard_->Bind(keyboard_->Marker(), kF24);
        Settle(edit);
    }

    // Waits until the program has taken every key the server made so far:
    // the marker key comes after them, and the probe, sharing the program's
    // input state, sees it pressed and released once the program took it.
    // Wine sets the key state anew from the X server's when its window takes
    // the keymap or the focus; a press met by that is lost to the program,
    // so the key is pressed again until the program has seen one.
    static void Settle(const Edit& edit) {
        const std::string ask = " " + std::to_string(edit.number) + " " + std::to_string(kVkF24);
        for (const bool down : {true, false}) {
            for (int tries = 0;; ++tries) {
                if (down && tries) keyboard_->Press(keyboard_->Marker(), false);
                keyboard_->Press(keyboard_->Marker(), down);
                keyboard_->Sync();
                const std::string answer = probe_->Ask((down ? "down" : "up") + ask + " 250");
                if (answer == "ok") break;
                if (tries == 40) throw std::runtime_error(edit.name + " takes no keys: " + answer);
            }
        }
    }

    // Each character bound in turn to the spare key and typed with it, the
    // program having taken each change of the keymap before the key comes.
    static void TypeUnmapped(const std::string& utf8, const Edit& edit) {
        for (size_t at = 0; at < utf8.size();) {
            const unsigned char lead = static_cast<unsigned char>(utf8[at]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (size_t i = 1; i < length; ++i) c = (c << 6) | (utf8[at + i] & 0x3F);
            at += length;
            const unsigned long keysym =
                (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x100) ? c : 0x01000000 | c;
            bool shift = false;
            if (const int mapped = keyboard_->KeycodeOf(keysym, &shift); mapped && !shift) {
                keyboard_->Tap(mapped);
                continue;
            }
            keyboard_->Bind(keyboard_->Spare(), keysym);
            Settle(edit);
            keyboard_->Tap(keyboard_->Spare());
            Settle(edit);
            keyboard_->Bind(keyboard_->Spare(), 0);
            Settle(edit);
        }
    }

protected:
    static inline winbench::VirtualScreen* screen_ = nullptr;
    static inline testing_support::TempDir* folder_ = nullptr;
    static inline xkeys::Keyboard* keyboard_ = nullptr;
    static inline winbench::LineProcess* probe_ = nullptr;
    static inline std::vector<Edit> edits_;
};

TEST_P(Typing, ZalbenchHoldsWhatNotepadHolds) {
    const Case& c = GetParam();
    bool typesThroughXdotool = false;
    for (const Step& step : c.steps) typesThroughXdotool |= step.kind == Step::Type;
    std::vector<std::string> held;
    for (const Edit& edit : edits_) {
        std::string text;
        // xdotool binds what the layout lacks to a spare key and unbinds it
        // again on its own time: a program that reads the keymap after that
        // (a loaded machine) gets no character. That is the server's race,
        // not the program's: the case goes again, slower.
        for (int attempt = 0; attempt < 3; ++attempt) {
            text = TypedInto(edit, c.layout, c.steps, attempt);
            if (!typesThroughXdotool || !c.expected || text == c.expected) break;
        }
        held.push_back(text);
    }
    EXPECT_EQ(held[1], held[0]) << "zalbench.exe apart from notepad";
    if (c.expected) {
        EXPECT_EQ(held[0], c.expected) << "notepad";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Typing, testing::ValuesIn(Cases()));

}  // namespace
