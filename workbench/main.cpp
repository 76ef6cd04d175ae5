#include "workbench/main.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/script_file.h"
#include "platform/state_folder.h"
#include "workbench/find.h"
#include "workbench/menu.h"
#include "workbench/myfunc.h"
#include "workbench/script_document.h"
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

// The largest line number Go To takes in: a larger one is said to be past
// the last line, as any number past it is.
constexpr int kLargestLineAsked = 1'000'000'000;

constexpr WideChar kLineBreak[] = ZAL_WIDE("0");  // StrToList's name for CR LF

// The number of decimal digits at the start of `digits`, as a line number;
// nothing when there are none or the number is out of range.
std::optional<int> NumberAt(text::WideView digits) {
    long long number = 0;
    size_t count = 0;
    while (count < digits.size() && digits[count] >= u'0' && digits[count] <= u'9') {
        number = number * 10 + (digits[count] - u'0');
        if (number > 1'000'000'000) return std::nullopt;
        ++count;
    }
    if (count == 0 || number < 1) return std::nullopt;
    return static_cast<int>(number);
}

// The line number after each place `name` followed by ':' stands in the
// line, as a whole name (not the end of a longer one); the first that is
// one.
std::optional<int> LineAfter(text::WideView line, text::WideView name) {
    if (name.empty()) return std::nullopt;
    for (size_t at = line.find(name); at != text::WideView::npos; at = line.find(name, at + 1)) {
        const size_t end = at + name.size();
        if (end >= line.size() || line[end] != u':') continue;
        const WideChar before = at == 0 ? u' ' : line[at - 1];
        const bool whole =
            name.front() == u'[' || !(std::iswalnum(static_cast<wint_t>(before)) ||
                                      before == u'_' || before == u'.' || before == u'-');
        if (!whole) continue;
        if (const std::optional<int> number = NumberAt(line.substr(end + 1))) return number;
    }
    return std::nullopt;
}

// The text with each line end (CR LF, a lone CR or LF) as CR LF.
text::WideString WithCrLf(text::WideView text) {
    text::WideString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out.append(ZAL_WIDE("\r\n"));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A text for the status line's one line: each CR LF shown as U+21B5, the
// sign of a line end.
text::WideString OnOneLine(text::WideView text) {
    text::WideString out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out.push_back(u'\u21B5');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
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

std::optional<int> ScriptLineIn(text::WideView logLine, text::WideView fileName) {
    if (const auto line = LineAfter(logLine, ZAL_WIDE("[text]"))) return line;
    if (const auto line = LineAfter(logLine, fileName)) return line;
    return LineAfter(logLine, BareName(fileName));
}

TIDELayout IDELayout(int clientWidth, int clientHeight) {
    // The designed places: a left column (Text, Run and Result, Log) and
    // Stacks on the right.
    TIDELayout layout = {
        .Text = {8, 8, 511, 322},
        .Run = {8, 336, 75, 25},
        .Result = {89, 338, 430, 21},
        .Log = {8, 384, 511, 140},
        .Stacks = {525, 8, 335, 516},
        .Status = {8, 363, 351, 19},
        .FileStatus = {359, 363, 160, 19},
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
    layout.Status.top += upper;
    layout.Status.width += left;
    layout.FileStatus.top += upper;
    layout.FileStatus.left += left;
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
    CreateMenu();
    ConnectEvents();
    BindInterpreter();
    RestoreRecovery();
    ShowFileStatus();
    ShowStatus();
}

void TIDEForm::CreateControls() {
    const TIDELayout at = IDELayout(kClientWidth, kClientHeight);
    Text = AddMemo(ZAL_WIDE("Text"), at.Text);
    Run = AddButton(ZAL_WIDE("Run"), at.Run, ZAL_WIDE("Run"));
    Run->SetHint(ZAL_WIDE("Run the script (Ctrl+Enter, F5)"));
    Result = AddEdit(ZAL_WIDE("Result"), at.Result);
    Log = AddMemo(ZAL_WIDE("Log"), at.Log);
    Stacks = AddMemo(ZAL_WIDE("Stacks"), at.Stacks);
    Status = AddLabel(ZAL_WIDE("Status"), at.Status);
    FileStatus = AddLabel(ZAL_WIDE("FileStatus"), at.FileStatus);
    FileStatus->SetRightAligned(true);
    Text->SetLineNumbers(true);
    ActivePane = Text;
    // The script is edited as in any editor, tabs included; what the
    // interpreter returned is only read.
    Text->SetWantTabs(true);
    Result->SetReadOnly(true);
    Log->SetReadOnly(true);
    Stacks->SetReadOnly(true);
}

void TIDEForm::ConnectEvents() {
    Run->OnClick = [this](TObject* sender) { RunAction(sender); };
    for (TCustomEdit* pane : {static_cast<TCustomEdit*>(Text), static_cast<TCustomEdit*>(Result),
                              static_cast<TCustomEdit*>(Log), static_cast<TCustomEdit*>(Stacks)}) {
        pane->OnEnter = [this](TObject* sender) {
            ActivePane = static_cast<TCustomEdit*>(sender);
            ShowStatus();
        };
        pane->OnCaretMoved = [this](TObject* sender) {
            if (sender == ActivePane) ShowStatus();
        };
    }
    Text->OnChange = [this](TObject* sender) { TextChange(sender); };
    Log->OnLineChosen = [this](TObject* sender, text::WideView line) {
        LogLineChosen(sender, line);
    };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    OnDropFiles = [this](TObject* sender, std::span<const text::WideString> fileNames) {
        FormDropFiles(sender, fileNames);
    };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    recoveryTimer_ = &AddTimer([this](TObject* sender) { RecoveryTimeout(sender); });
}

void TIDEForm::BindInterpreter() {
    // A ZAL.dll lying in the folder the workbench was started from is not
    // loaded in place of the one installed with it.
    zal::KeepCurrentFolderOutOfSearch();
    switch (zal::Open(Session, ZAL_WIDE("ZAL.dll"))) {
        case zal::BindResult::NoLibrary:
            BindingLine = ZAL_WIDE("DLL error!");
            break;
        case zal::BindResult::NoGetInterface:
            BindingLine = ZAL_WIDE("Ошибка инициализации GetZAL");
            break;
        case zal::BindResult::NoFreeInterface:
            BindingLine = ZAL_WIDE("Ошибка инициализации FreeZAL");
            break;
        case zal::BindResult::InterfaceFailed:
            BindingLine = ZAL_WIDE("Ошибка инициализации интерфейса ZAL_INTERFACE");
            break;
        case zal::BindResult::Bound: {
            ZalInstance& zal = *Session.instance;
            BindingLine = ZAL_WIDE(" DLL version ");
            BindingLine.append(Call(zal.table->GetVersion, zal));
            break;
        }
    }
    Log->Lines->Add(BindingLine);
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
    // Also when the run fails: first the usual cursor, then the focus and
    // the caret's place in the status line.
    struct FocusBack {
        TIDEForm* form;
        ~FocusBack() {
            form->Text->SetFocus();
            form->ShowStatus();
        }
    } focusBack{this};
    // The run holds the one thread until it ends: the status line says so,
    // drawn before the busy cursor holds back the window's drawing.
    Status->SetCaption(ZAL_WIDE("Running..."));
    const TBusyCursor busy(*Application);
    // A script that never ends holds the window until it is ended from
    // outside: unsaved changes are kept on disk first. A copy that cannot be
    // written is said in Log after the run, which empties Log.
    text::WideString unsaved;
    if (const text::WideString script = Text->GetText(); script != SavedText) {
        if (text::WideString why = SaveRecovery(script); !why.empty()) {
            unsaved = ZAL_WIDE("No recovery copy of the script before this run: ") + why;
        }
    }
    RunClick(Sender);
    if (!unsaved.empty()) Log->Lines->Add(unsaved);
    MarkFailingLine();
}

void TIDEForm::MarkFailingLine() {
    for (const text::WideString& line : Log->Lines->Items()) {
        if (const std::optional<int> number = ScriptLineIn(line, FileName)) {
            SetMark(std::min(*number, std::max(Text->LineCount(), 1)));
            Text->ShowLine(MarkedLine);
            return;
        }
    }
    SetMark(0);
}

void TIDEForm::SetMark(int line) {
    MarkedLine = line;
    markLines_ = Text->LineCount();
    Text->SetMarkedLine(line);
    // Go to Failing Line, and F8, only while there is a line to go to.
    EnableMenuItem(menu::kRunMenu, menu::kFailingLineItem, line > 0);
}

void TIDEForm::TextChange(TObject* /*Sender*/) {
    RecoveryEdited();
    searchMessage_.clear();
    ShowFileStatus();
    if (MarkedLine == 0) return;
    // The edit ended on the caret's line; it added lines (or took them)
    // just before.
    const int caret = Text->CaretPos().line + 1;
    const int lines = Text->LineCount();
    const int added = lines - markLines_;
    const int first = added > 0 ? caret - added : caret;
    const int last = added < 0 ? caret - added : caret;
    if (MarkedLine >= first && MarkedLine <= last) {
        SetMark(0);
    } else if (MarkedLine > last) {
        SetMark(MarkedLine + added);
    } else {
        markLines_ = lines;
    }
}

void TIDEForm::AboutClick(TObject* /*Sender*/) {
    text::WideString about = ZAL_WIDE("zalbench ");
    about.append(text::FromUtf8(ZALBENCH_VERSION)).append(ZAL_WIDE("\n\nZAL.dll: "));
    // The version line without the space it starts with in Log.
    const size_t start = BindingLine.find_first_not_of(u' ');
    about.append(start == text::WideString::npos ? text::WideView()
                                                 : text::WideView(BindingLine).substr(start));
    ShowMessage(ZAL_WIDE("About zalbench"), about);
}

void TIDEForm::ExitClick(TObject* /*Sender*/) { Close(); }

void TIDEForm::MarkedLineClick(TObject* /*Sender*/) {
    if (MarkedLine > 0) Text->GoToLine(MarkedLine);
    Text->SetFocus();
}

text::WideView TIDEForm::PaneName(const TCustomEdit* pane) const {
    if (pane == Result) return ZAL_WIDE("Result");
    if (pane == Log) return ZAL_WIDE("Log");
    if (pane == Stacks) return ZAL_WIDE("Stacks");
    return ZAL_WIDE("Text");
}

void TIDEForm::ShowStatus() {
    const toolkit::CaretPlace at = ActivePane->CaretPos();
    text::WideString status(PaneName(ActivePane));
    status.append(ZAL_WIDE("  Ln ")).append(text::FromUtf8(std::to_string(at.line + 1)));
    status.append(ZAL_WIDE(", Col ")).append(text::FromUtf8(std::to_string(at.column + 1)));
    if (at.selected > 0) {
        status.append(ZAL_WIDE(", ")).append(text::FromUtf8(std::to_string(at.selected)));
        status.append(ZAL_WIDE(" selected"));
    }
    if (!searchMessage_.empty()) status.append(ZAL_WIDE("    ")).append(searchMessage_);
    Status->SetCaption(status);
    // Whole, for a line the status line shows shortened.
    Status->SetHint(status);
}

void TIDEForm::FindClick(TObject* /*Sender*/) { OpenFind(false); }

void TIDEForm::ReplaceClick(TObject* /*Sender*/) {
    ActivePane = Text;
    Text->SetFocus();
    OpenFind(true);
}

void TIDEForm::FindNextClick(TObject* /*Sender*/) { FindAgain(true); }

void TIDEForm::FindPreviousClick(TObject* /*Sender*/) { FindAgain(false); }

void TIDEForm::OpenFind(bool replace) {
    toolkit::FindRequest start = lastFind_;
    // A selection within one line is what to find.
    const auto [from, to] = ActivePane->Selection();
    if (to > from && to - from <= 1000) {
        const text::WideString selected = ActivePane->GetText().substr(from, to - from);
        if (selected.find_first_of(ZAL_WIDE("\r\n")) == text::WideString::npos) {
            start.what = selected;
        }
    }
    ShowFind(replace, start,
             [this](const toolkit::FindRequest& request) { FindRequested(request); });
}

void TIDEForm::FindAgain(bool down) {
    if (lastFind_.what.empty()) {
        OpenFind(false);
        return;
    }
    // The direction last chosen, or (Shift+F3) the other one.
    toolkit::FindRequest request = lastFind_;
    request.action = toolkit::FindRequest::Action::FindNext;
    request.down = down == lastFind_.down;
    FindIn(ActivePane, request);
    ShowStatus();
}

void TIDEForm::FindRequested(const toolkit::FindRequest& Asked) {
    // A line end typed or pasted into the dialog, of whatever form, is a
    // line end of the script: the panes' texts join their lines by CR LF.
    toolkit::FindRequest Request = Asked;
    Request.what = WithCrLf(Asked.what);
    Request.with = WithCrLf(Asked.with);
    lastFind_ = Request;
    const find::Options options{
        .matchCase = Request.matchCase, .wholeWord = Request.wholeWord, .down = Request.down};
    switch (Request.action) {
        case toolkit::FindRequest::Action::FindNext:
            FindIn(ActivePane, Request);
            break;
        case toolkit::FindRequest::Action::FindPrevious:
            // Once the other way; F3 goes on the way chosen.
            lastFind_.action = toolkit::FindRequest::Action::FindNext;
            Request.down = !Request.down;
            FindIn(ActivePane, Request);
            break;
        case toolkit::FindRequest::Action::Replace: {
            // The selection is replaced when it is a match; then the next
            // one is found.
            const auto [from, to] = Text->Selection();
            if (to > from &&
                find::Same(Text->GetText().substr(from, to - from), Request.what, options)) {
                Text->SetSelText(Request.with);
            }
            ActivePane = Text;
            FindIn(Text, Request);
            break;
        }
        case toolkit::FindRequest::Action::ReplaceAll: {
            ActivePane = Text;
            const find::Replaced replaced =
                find::ReplaceAll(Text->GetText(), Request.what, Request.with, options);
            if (replaced.count == 0) {
                searchMessage_ =
                    ZAL_WIDE("Cannot find \"") + OnOneLine(Request.what) + ZAL_WIDE("\"");
                Beep();
                break;
            }
            // One edit, which one undo takes back, and which the recovery
            // copy follows as it follows typing.
            Text->SetText(replaced.text);
            RecoveryEdited();
            SetMark(0);
            ShowFileStatus();
            searchMessage_ = ZAL_WIDE("Replaced ") +
                             text::FromUtf8(std::to_string(replaced.count)) +
                             (replaced.count == 1 ? ZAL_WIDE(" match") : ZAL_WIDE(" matches"));
            break;
        }
    }
    ShowStatus();
}

bool TIDEForm::FindIn(TCustomEdit* pane, const toolkit::FindRequest& request) {
    searchMessage_.clear();
    const text::WideString content = pane->GetText();
    const auto [from, to] = pane->Selection();
    const find::Options options{
        .matchCase = request.matchCase, .wholeWord = request.wholeWord, .down = request.down};
    const std::optional<find::Match> match =
        find::Next(content, request.what, request.down ? to : from, options);
    if (!match) {
        searchMessage_ = ZAL_WIDE("Cannot find \"") + OnOneLine(request.what) + ZAL_WIDE("\"");
        Beep();
        return false;
    }
    if (match->wrapped) {
        searchMessage_ = request.down ? ZAL_WIDE("Passed the end, went on from the start")
                                      : ZAL_WIDE("Passed the start, went on from the end");
    }
    pane->Select(match->start, match->end);
    return true;
}

void TIDEForm::FormResize(TObject* /*Sender*/) {
    const TIDELayout at = IDELayout(ClientWidth(), ClientHeight());
    Status->SetBounds(at.Status);
    FileStatus->SetBounds(at.FileStatus);
    Text->SetBounds(at.Text);
    Run->SetBounds(at.Run);
    Result->SetBounds(at.Result);
    Log->SetBounds(at.Log);
    Stacks->SetBounds(at.Stacks);
}

void TIDEForm::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) {
    CanClose = QuerySave();
    if (!CanClose) Text->SetFocus();
}

void TIDEForm::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
    if (!zal::Close(Session)) {
        Log->Lines->Add(ZAL_WIDE("Ошибка освобождения интерфейса ZAL_INTERFACE"));
    }
    recoveryTimer_->Stop();
    recovery_.Close();
}

void TIDEForm::GoToLineClick(TObject* /*Sender*/) {
    const int lines = Text->LineCount();
    text::WideString label = ZAL_WIDE("Line number (1 to ");
    label.append(text::FromUtf8(std::to_string(lines))).append(ZAL_WIDE("):"));
    // A number past the last line is said to be, and asked again, as
    // Notepad does.
    int value = Text->CaretLine();
    while (const auto line =
               AskNumber(ZAL_WIDE("Go to line"), label, value, 1, kLargestLineAsked)) {
        if (*line <= lines) {
            Text->GoToLine(std::max(*line, 1));
            break;
        }
        ShowMessage(ZAL_WIDE("Go to line"),
                    ZAL_WIDE("The line number is beyond the total number of lines"));
        value = *line;
    }
    Text->SetFocus();
}

void TIDEForm::LogLineChosen(TObject* /*Sender*/, text::WideView Line) {
    const std::optional<int> line = ScriptLineIn(Line, FileName);
    if (!line) return;
    Text->GoToLine(std::min(*line, std::max(Text->LineCount(), 1)));
    Text->SetFocus();
}
