#include "workbench/main.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "workbench/myfunc.h"
#include "workbench/script_files.h"

TIDEForm* IDEForm = nullptr;
zal::InterpreterSession Session;

namespace {

constexpr int kClientWidth = 868;
constexpr int kClientHeight = 532;
// Small enough for the window to fit a 1366 x 768 screen at 150 %.
constexpr int kMinClientWidth = 600;
constexpr int kMinClientHeight = 400;

constexpr toolkit::WindowStyle kWindow = {
    .caption = ZAL_WIDE("ZAL Demo"),
    .clientWidth = kClientWidth,
    .clientHeight = kClientHeight,
    .minClientWidth = kMinClientWidth,
    .minClientHeight = kMinClientHeight,
    .fontName = ZAL_WIDE("Tahoma"),
    .fontPixelHeight = 11,
};

constexpr WideChar kLineBreak[] = ZAL_WIDE("0");  // StrToList's name for CR LF

constexpr text::WideView kScriptPatterns[] = {ZAL_WIDE("*.es"), ZAL_WIDE("*.js")};
constexpr toolkit::FileFilter kScriptFilters[] = {
    {.name = ZAL_WIDE("Scripts"), .patterns = kScriptPatterns},
    {.name = ZAL_WIDE("All files"), .patterns = {}},
};
constexpr WideChar kScriptExtension[] = ZAL_WIDE("es");

toolkit::FileDialog ScriptDialog(text::WideView fileName) {
    return {.filters = kScriptFilters, .defaultExtension = kScriptExtension, .fileName = fileName};
}

text::WideString Quoted(text::WideView before, text::WideView fileName) {
    text::WideString line(before);
    line.append(ZAL_WIDE(" \"")).append(fileName).append(ZAL_WIDE("\""));
    return line;
}

// The interface, or an Exception when the binding failed.
ZalInstance& Interface() {
    if (!Session.instance) {
        throw Exception(ZAL_WIDE("Run: no ZAL_INTERFACE, the interpreter library is not bound"));
    }
    return *Session.instance;
}

text::WideView Call(ZalGetter getter, ZalInstance& zal) { return text::View(getter(&zal)); }

// An extra length shared between two parts in proportion to their sizes: the
// first part's share.
int ShareOf(int extra, int part, int other) { return extra * part / (part + other); }

}  // namespace

TIDELayout IDELayout(int clientWidth, int clientHeight) {
    // The designed places: a left column (Text, Run and Result, Log) and
    // Stacks on the right.
    TIDELayout layout = {
        .Text = {8, 8, 511, 322},
        .Run = {8, 336, 75, 25},
        .Result = {89, 338, 430, 21},
        .Log = {8, 384, 511, 140},
        .Stacks = {525, 8, 335, 516},
    };
    // Negative when smaller: the parts shrink the way they grow.
    const int wider = std::max(clientWidth, kMinClientWidth) - kClientWidth;
    const int taller = std::max(clientHeight, kMinClientHeight) - kClientHeight;
    const int left = ShareOf(wider, layout.Text.width, layout.Stacks.width);
    const int upper = ShareOf(taller, layout.Text.height, layout.Log.height);
    layout.Text.width += left;
    layout.Text.height += upper;
    layout.Run.top += upper;
    layout.Result.top += upper;
    layout.Result.width += left;
    layout.Log.top += upper;
    layout.Log.width += left;
    layout.Log.height += taller - upper;
    layout.Stacks.left += left;
    layout.Stacks.width += wider - left;
    layout.Stacks.height += taller;
    return layout;
}

TIDEForm::TIDEForm(TApplication* owner) : TForm(owner, kWindow) {
    CreateControls();
    ConnectEvents();
    BindInterpreter();
}

void TIDEForm::CreateControls() {
    const TIDELayout at = IDELayout(kClientWidth, kClientHeight);
    Text = AddMemo(ZAL_WIDE("Text"), at.Text);
    Run = AddButton(ZAL_WIDE("Run"), at.Run, ZAL_WIDE("Run"));
    Run->SetHint(ZAL_WIDE("Run the script (Ctrl+Enter, F5)"));
    Result = AddEdit(ZAL_WIDE("Result"), at.Result);
    Log = AddMemo(ZAL_WIDE("Log"), at.Log);
    Stacks = AddMemo(ZAL_WIDE("Stacks"), at.Stacks);
    // The script is edited as in any editor, tabs included; what the
    // interpreter returned is only read.
    Text->SetWantTabs(true);
    Result->SetReadOnly(true);
    Log->SetReadOnly(true);
    Stacks->SetReadOnly(true);
}

void TIDEForm::ConnectEvents() {
    Run->OnClick = [this](TObject* sender) { RunAction(sender); };
    // The keys do what a click on Run does.
    const TNotifyEvent clickRun = [this](TObject* /*sender*/) { Run->Click(); };
    AddShortcut({.key = toolkit::Key::Enter, .control = true}, clickRun);
    AddShortcut({.key = toolkit::Key::F5}, clickRun);
    AddShortcut({.key = toolkit::Key::O, .control = true},
                [this](TObject* sender) { OpenClick(sender); });
    AddShortcut({.key = toolkit::Key::S, .control = true},
                [this](TObject* sender) { SaveClick(sender); });
    AddShortcut({.key = toolkit::Key::S, .control = true, .shift = true},
                [this](TObject* sender) { SaveAsClick(sender); });
    OnDropFiles = [this](TObject* sender, std::span<const text::WideString> fileNames) {
        FormDropFiles(sender, fileNames);
    };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TIDEForm::BindInterpreter() {
    // A ZAL.dll lying in the folder the workbench was started from is not
    // loaded in place of the one installed with it.
    zal::KeepCurrentFolderOutOfSearch();
    switch (zal::Open(Session, ZAL_WIDE("ZAL.dll"))) {
        case zal::BindResult::NoLibrary:
            Log->Lines->Add(ZAL_WIDE("DLL error!"));
            break;
        case zal::BindResult::NoGetInterface:
            Log->Lines->Add(ZAL_WIDE("Ошибка инициализации GetZAL"));
            break;
        case zal::BindResult::NoFreeInterface:
            Log->Lines->Add(ZAL_WIDE("Ошибка инициализации FreeZAL"));
            break;
        case zal::BindResult::InterfaceFailed:
            Log->Lines->Add(ZAL_WIDE("Ошибка инициализации интерфейса ZAL_INTERFACE"));
            break;
        case zal::BindResult::Bound: {
            ZalInstance& zal = *Session.instance;
            text::WideString line = ZAL_WIDE(" DLL version ");
            line.append(Call(zal.table->GetVersion, zal));
            Log->Lines->Add(line);
            break;
        }
    }
}

void TIDEForm::RunClick(TObject* /*Sender*/) {
    // Lines saying which panes could not take their texts: they go into Log
    // after the interpreter's log, or after what Log held if the click ends
    // early.
    std::vector<text::WideString> unshown;
    try {
        const text::WideString script = Text->GetText();
        ZalInstance& zal = Interface();
        const text::WideView result =
            text::View(zal.table->RunText(&zal, script.c_str(), kNoParams, kRunMode));
        ShowText(
            Result, ZAL_WIDE("Result"), result.size(), [&] { Result->SetText(result); }, unshown);
        Log->Clear();
        Stacks->Clear();
        const auto list = std::make_unique<TStringList>();
        const text::WideView log = Call(zal.table->GetLog, zal);
        StrToList(list.get(), log, kLineBreak);
        ShowText(
            Log, ZAL_WIDE("Log"), log.size(), [&] { Log->Lines->AddStrings(*list); }, unshown);
        list->Clear();
        const struct {
            const WideChar* heading;
            ZalGetter getter;
        } stacks[] = {
            {ZAL_WIDE("Var stack:"), zal.table->GetVarStack},
            {ZAL_WIDE("Param stack:"), zal.table->GetParamStack},
            {ZAL_WIDE("Object stack:"), zal.table->GetObjectStack},
            {ZAL_WIDE("Function stack:"), zal.table->GetFunctionStack},
        };
        for (const auto& stack : stacks) {
            const text::WideView listing = Call(stack.getter, zal);
            StrToList(list.get(), listing, kLineBreak);
            Stacks->Lines->Add(stack.heading);
            ShowText(
                Stacks, ZAL_WIDE("Stacks"), listing.size(),
                [&] { Stacks->Lines->AddStrings(*list); }, unshown);
            list->Clear();
        }
        for (const text::WideString& line : std::exchange(unshown, {})) Log->Lines->Add(line);
    } catch (const Exception& error) {
        for (const text::WideString& line : unshown) Log->Lines->Add(line);
        Log->Lines->Add(error.ToString());
    }
}

void TIDEForm::ShowText(TControl* pane, text::WideView name, size_t characters,
                        const std::function<void()>& fill, std::vector<text::WideString>& unshown) {
    try {
        fill();
    } catch (const EOutOfMemory&) {
        if (pane == Result) Result->SetText(text::WideView());
        if (pane == Log) Log->Clear();
        unshown.push_back(text::WideString(name) + ZAL_WIDE(" could not show a text of ") +
                          text::FromUtf8(std::to_string(characters)) + ZAL_WIDE(" characters"));
    }
}

void TIDEForm::RunAction(TObject* Sender) {
    // Also when the run fails: first the usual cursor, then the focus.
    struct FocusBack {
        TMemo* memo;
        ~FocusBack() { memo->SetFocus(); }
    } focusBack{Text};
    const TBusyCursor busy(*Application);
    RunClick(Sender);
}

void TIDEForm::FormResize(TObject* /*Sender*/) {
    const TIDELayout at = IDELayout(ClientWidth(), ClientHeight());
    Text->SetBounds(at.Text);
    Run->SetBounds(at.Run);
    Result->SetBounds(at.Result);
    Log->SetBounds(at.Log);
    Stacks->SetBounds(at.Stacks);
}

void TIDEForm::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
    if (!zal::Close(Session)) {
        Log->Lines->Add(ZAL_WIDE("Ошибка освобождения интерфейса ZAL_INTERFACE"));
    }
}

void TIDEForm::OpenClick(TObject* /*Sender*/) {
    if (const auto chosen = AskFileToOpen(ScriptDialog(FileName))) OpenFile(*chosen);
    Text->SetFocus();
}

void TIDEForm::SaveClick(TObject* Sender) {
    if (FileName.empty()) {
        SaveAsClick(Sender);
        return;
    }
    SaveFile(text::WideString(FileName));
    Text->SetFocus();
}

void TIDEForm::SaveAsClick(TObject* /*Sender*/) {
    if (const auto chosen = AskFileToSave(ScriptDialog(FileName))) SaveFile(*chosen);
    Text->SetFocus();
}

void TIDEForm::FormDropFiles(TObject* /*Sender*/, std::span<const text::WideString> FileNames) {
    if (FileNames.empty()) return;
    OpenFile(FileNames.front());
    Text->SetFocus();
}

void TIDEForm::OpenFile(text::WideView fileName) {
    try {
        const script_files::Script script = script_files::Read(fileName);
        Text->SetText(script.text);
        FileName = fileName;
        FileForm = script.form;
        Log->Lines->Add(Quoted(ZAL_WIDE("Opened"), fileName));
        if (script.form.mixed) {
            FileForm.mixed = false;
            Log->Lines->Add(Quoted(ZAL_WIDE("Mixed line ends in"), fileName) +
                            ZAL_WIDE(": a save writes them all as ") +
                            text::FromUtf8(script_files::Name(script.form.lineEnd)));
        }
    } catch (const EOutOfMemory&) {
        Log->Lines->Add(Quoted(ZAL_WIDE("Cannot open"), fileName) +
                        ZAL_WIDE(": not enough memory to show it"));
    } catch (const std::bad_alloc&) {
        Log->Lines->Add(Quoted(ZAL_WIDE("Cannot open"), fileName) +
                        ZAL_WIDE(": not enough memory to show it"));
    } catch (const Exception& error) {
        Log->Lines->Add(error.ToString());
    }
}

bool TIDEForm::SaveFile(text::WideView fileName) {
    try {
        script_files::Write(fileName, Text->GetText(), FileForm);
        FileName = fileName;
        Log->Lines->Add(Quoted(ZAL_WIDE("Saved"), fileName));
        return true;
    } catch (const Exception& error) {
        Log->Lines->Add(error.ToString());
        return false;
    }
}
