// What the form's tests share: the window's logic on a fake toolkit, bound
// to the test doubles of the interpreter library. Each suite needs the
// variant that ctest puts first in LD_LIBRARY_PATH (see CMakeLists.txt);
// Framework needs none. The fixtures are in a named namespace, as a suite's
// tests in several files must share one fixture class.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/workbench_folders.h"
#include "tests/workbench/fake_toolkit.h"
#include "workbench/find.h"
#include "workbench/main.h"
#include "workbench/recovery.h"
#include "workbench/script_files.h"

namespace form_test {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

inline Lines Utf8(const TStrings& list) {
    Lines lines;
    for (const text::WideString& entry : list.Items()) lines.push_back(text::ToUtf8(entry));
    return lines;
}

inline Lines Utf8(const std::vector<text::WideString>& shown) {
    Lines lines;
    for (const text::WideString& line : shown) lines.push_back(text::ToUtf8(line));
    return lines;
}

inline Lines CallsIn(const std::string& record) {
    Lines calls;
    size_t start = 0;
    for (size_t end; (end = record.find('\n', start)) != std::string::npos; start = end + 1) {
        calls.push_back(record.substr(start, end - start));
    }
    return calls;
}

inline const std::string kUnbound = "Run: no ZAL_INTERFACE, the interpreter library is not bound";
inline const Lines kAfterRun = {"GetLog()", "GetVarStack()", "GetParamStack()", "GetObjectStack()",
                                "GetFunctionStack()"};

class Workbench : public ::testing::Test {
public:
    void SetUp() override { testing_support::UseWorkbenchFolders(dir.path()); }

    void TearDown() override {
        if (window && !window->closed) {
            window->saveAnswers.assign(1, toolkit::SaveAnswer::DontSave);
            IDEForm->Close();
        }
        application.reset();
        IDEForm = nullptr;
    }

    // The double's answer to an operation, as UTF-8.
    void Answer(const std::string& operation, const std::string& content) {
        WriteFile(dir.path() / "texts" / (operation + ".txt"), content);
    }

    void Open() {
        application = std::make_unique<TApplication>(std::make_unique<fake::App>(&errors));
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(IDEForm);
        window = static_cast<fake::App&>(Application->Toolkit()).windows.at(0);
    }

    void Type(const std::u16string& script) { window->memos.at("Text")->typed = script; }
    void Click() { window->Click("Run"); }

    Lines Calls() {
        return fs::exists(dir.path() / "calls") ? CallsIn(ReadFile(dir.path() / "calls")) : Lines{};
    }
    // The calls since the binding.
    Lines ClickCalls() {
        Lines calls = Calls();
        calls.erase(calls.begin(), calls.begin() + 2);
        return calls;
    }

    TempDir dir;
    std::vector<fake::Error> errors;
    std::unique_ptr<TApplication> application;
    fake::Window* window = nullptr;
};

// --- the script as a file -----------------------------------------------------

class Editor : public Workbench {
protected:
    void SetUp() override {
        Workbench::SetUp();
        Open();
        // As if opened: nothing unsaved, so no question comes first.
        Type(u"typed before");
        IDEForm->SavedText = u"typed before";
        events().clear();
    }

    fake::Events& events() { return static_cast<fake::App&>(Application->Toolkit()).events; }
    fake::Memo& Text() { return *window->memos.at("Text"); }
    std::string Script() { return text::ToUtf8(Text().typed); }
    std::string Path(const std::string& name) { return (dir.path() / name).string(); }
    Lines LogLines() { return Utf8(*IDEForm->Log->Lines); }
    std::string LastLog() { return LogLines().back(); }
    // The user picks that file in the next dialog.
    void Choose(const std::string& path) { window->answers.push_back(text::FromUtf8(path)); }
    void CtrlO() { EXPECT_TRUE(window->Press(toolkit::Key::O, true)); }
    void CtrlS() { EXPECT_TRUE(window->Press(toolkit::Key::S, true)); }
    void CtrlShiftS() { EXPECT_TRUE(window->Press(toolkit::Key::S, true, true)); }
    // The names in the test's folder, besides the double's.
    Lines Files() {
        Lines names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "texts" && name != "calls") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// --- finding the way in a script -----------------------------------------------

class Finding : public Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        Text().typed = u"alpha beta\r\nbeta gamma\r\nBETA";
        Text().Select(0, 0);
    }
    std::string Status() { return window->labels.at("Status")->shown; }
    std::string Selected(fake::Memo& memo) {
        const auto [from, to] = memo.Selection();
        return text::ToUtf8(memo.typed.substr(from, to - from)) + " at " + std::to_string(from);
    }
    void Ask(toolkit::FindRequest::Action action, const std::u16string& what,
             const std::u16string& with = {}, bool down = true) {
        toolkit::FindRequest request;
        request.action = action;
        request.what = what;
        request.with = with;
        request.down = down;
        window->onFind(request);
    }
};

}  // namespace form_test
