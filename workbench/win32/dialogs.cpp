
#include "workbench/win32/dialogs.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "workbench/win32/window.h"

namespace toolkit::win32 {

std::optional<int> NumberDialog::Ask(HWND owner, text::WideView title, text::WideView label,
                                     int value, int minimum, int maximum) {
    NumberDialog dialog(value, minimum, maximum);
    std::vector<WORD> form = Template(title, label);
    const INT_PTR ended = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(form.data()), owner,
        Procedure, reinterpret_cast<LPARAM>(&dialog));
    if (ended != IDOK) return std::nullopt;
    return dialog.value_;
}

NumberDialog::NumberDialog(int value, int minimum, int maximum)
    : value_(value), minimum_(minimum), maximum_(maximum) {}

void NumberDialog::Append(std::vector<WORD>& form, text::WideView content) {
    for (const WideChar c : content) form.push_back(static_cast<WORD>(c));
    form.push_back(0);
}

void NumberDialog::Item(std::vector<WORD>& form, DWORD style, short x, short y, short cx, short cy,
                        WORD id, WORD windowClass, text::WideView caption) {
    if (form.size() % 2) form.push_back(0);  // each item starts on a DWORD
    form.push_back(LOWORD(style));
    form.push_back(HIWORD(style));
    form.push_back(0);  // extended style
    form.push_back(0);
    for (const short n : {x, y, cx, cy}) form.push_back(static_cast<WORD>(n));
    form.push_back(id);
    form.push_back(0xFFFF);
    form.push_back(windowClass);
    Append(form, caption);
    form.push_back(0);  // no creation data
}

std::vector<WORD> NumberDialog::Template(text::WideView title, text::WideView label) {
    std::vector<WORD> form;
    const DWORD style = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    form.push_back(LOWORD(style));
    form.push_back(HIWORD(style));
    form.push_back(0);  // extended style
    form.push_back(0);
    form.push_back(4);  // items
    for (const short n : {0, 0, 180, 62}) form.push_back(static_cast<WORD>(n));
    form.push_back(0);  // no menu
    form.push_back(0);  // the standard dialog class
    Append(form, title);
    form.push_back(8);  // points
    Append(form, L"MS Shell Dlg");
    Item(form, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 166, 10, 0xFFFF, kStaticClass, label);
    Item(form, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 7, 20,
         166, 14, kField, kEditClass, L"");
    Item(form, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 69, 41, 50, 14, IDOK,
         kButtonClass, L"OK");
    Item(form, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 123, 41, 50, 14, IDCANCEL,
         kButtonClass, L"Cancel");
    return form;
}

INT_PTR CALLBACK NumberDialog::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        const auto* dialog = reinterpret_cast<const NumberDialog*>(lParam);
        SetDlgItemInt(hwnd, kField, static_cast<UINT>(dialog->value_), FALSE);
        const HWND field = GetDlgItem(hwnd, kField);
        SendMessageW(field, EM_SETSEL, 0, -1);
        SetFocus(field);
        return FALSE;  // the focus is set
    }
    auto* dialog = reinterpret_cast<NumberDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (message != WM_COMMAND || !dialog) return FALSE;
    switch (LOWORD(wParam)) {
        case IDOK: {
            BOOL number = FALSE;
            const UINT value = GetDlgItemInt(hwnd, kField, &number, FALSE);
            if (!number || value < static_cast<UINT>(dialog->minimum_) ||
                value > static_cast<UINT>(dialog->maximum_)) {
                // Not a number in range: the field keeps the focus.
                MessageBeep(MB_ICONWARNING);
                const HWND field = GetDlgItem(hwnd, kField);
                SendMessageW(field, EM_SETSEL, 0, -1);
                SetFocus(field);
                return TRUE;
            }
            dialog->value_ = static_cast<int>(value);
            EndDialog(hwnd, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}

void Win32Window::ShowFind(bool replace, const FindRequest& start,
                           std::function<void(const FindRequest&)> onRequest) {
    onFind_ = std::move(onRequest);
    if (findDialog_) {
        DestroyWindow(findDialog_);
        findDialog_ = nullptr;
    }
    findWhat_.assign(kFindLength, L'\0');
    findWith_.assign(kFindLength, L'\0');
    std::copy_n(start.what.begin(), std::min(start.what.size(), kFindLength - 1),
                findWhat_.begin());
    std::copy_n(start.with.begin(), std::min(start.with.size(), kFindLength - 1),
                findWith_.begin());
    findReplace_ = {};
    findReplace_.lStructSize = sizeof findReplace_;
    findReplace_.hwndOwner = hwnd_;
    findReplace_.Flags = (start.down ? FR_DOWN : 0) | (start.matchCase ? FR_MATCHCASE : 0) |
                         (start.wholeWord ? FR_WHOLEWORD : 0);
    findReplace_.lpstrFindWhat = findWhat_.data();
    findReplace_.wFindWhatLen = static_cast<WORD>(kFindLength);
    findReplace_.lpstrReplaceWith = findWith_.data();
    findReplace_.wReplaceWithLen = static_cast<WORD>(kFindLength);
    findDialog_ = replace ? ReplaceTextW(&findReplace_) : FindTextW(&findReplace_);
}

bool Win32Window::FindDialogMessage(MSG& message) {
    for (Win32Window* window : windows_) {
        const HWND dialog = window->findDialog_;
        if (!dialog || (message.hwnd != dialog && !IsChild(dialog, message.hwnd))) continue;
        if (message.message == WM_KEYDOWN && message.wParam == VK_F3 &&
            (GetKeyState(VK_CONTROL) & 0x8000) == 0 && (GetKeyState(VK_MENU) & 0x8000) == 0) {
            window->FindFromDialog((GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return true;
        }
        if (window->accelerators_ &&
            TranslateAcceleratorW(window->hwnd_, window->accelerators_, &message)) {
            return true;
        }
        return IsDialogMessageW(dialog, &message) != FALSE;
    }
    return false;
}

void Win32Window::ShowMessage(text::WideView title, text::WideView message) {
    // The message's lines ended by CR LF, as a message box breaks them.
    text::WideString lines;
    lines.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == L'\n' && (i == 0 || message[i - 1] != L'\r')) lines += L'\r';
        lines += message[i];
    }
    MessageBoxW(hwnd_, lines.c_str(), Terminated(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

std::optional<text::WideString> Win32Window::AskFileToOpen(const FileDialog& dialog) {
    return AskFile(false, dialog);
}

std::optional<text::WideString> Win32Window::AskFileToSave(const FileDialog& dialog) {
    return AskFile(true, dialog);
}

SaveAnswer Win32Window::AskToSave(text::WideView question) {
    const text::WideString content = Terminated(question);
    const text::WideString caption = WindowText(hwnd_);
    int chosen = IDCANCEL;
    // The task dialog of version 6 of the common controls, as the
    // system's editors ask: Save, Don't Save, Cancel. Where it is
    // missing, a message box with Yes, No and Cancel.
    using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    TaskDialogFunction taskDialog = nullptr;
    if (HMODULE controls = GetModuleHandleW(L"comctl32.dll")) {
        taskDialog = reinterpret_cast<TaskDialogFunction>(
            reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
    }
    const TASKDIALOG_BUTTON buttons[] = {{IDYES, L"&Save"}, {IDNO, L"Do&n't Save"}};
    TASKDIALOGCONFIG config = {};
    config.cbSize = sizeof config;
    config.hwndParent = hwnd_;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = caption.c_str();
    config.pszMainInstruction = content.c_str();
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = IDYES;
    if (!taskDialog || FAILED(taskDialog(&config, &chosen, nullptr, nullptr))) {
        chosen =
            MessageBoxW(hwnd_, content.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONWARNING);
    }
    switch (chosen) {
        case IDYES:
            return SaveAnswer::Save;
        case IDNO:
            return SaveAnswer::DontSave;
        default:
            return SaveAnswer::Cancel;
    }
}

bool Win32Window::AskYesNo(text::WideView question) {
    return MessageBoxW(hwnd_, Terminated(question).c_str(), WindowText(hwnd_).c_str(),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

std::optional<int> Win32Window::AskNumber(text::WideView title, text::WideView label, int value,
                                          int minimum, int maximum) {
    return NumberDialog::Ask(hwnd_, title, label, value, minimum, maximum);
}

std::optional<text::WideString> Win32Window::AskFile(bool save, const FileDialog& options) {
    // "Scripts (*.es;*.js)\0*.es;*.js\0All files (*.*)\0*.*\0\0"
    text::WideString filters;
    for (const FileFilter& filter : options.filters) {
        text::WideString patterns;
        for (const text::WideView pattern : filter.patterns) {
            if (!patterns.empty()) patterns += L';';
            patterns.append(pattern);
        }
        if (patterns.empty()) patterns = L"*.*";
        filters.append(filter.name).append(L" (").append(patterns).append(L")");
        filters += L'\0';
        filters.append(patterns);
        filters += L'\0';
    }
    filters += L'\0';
    // A buffer for a long path, starting with the current name when
    // saving.
    text::WideString file(32768, L'\0');
    text::WideString folder;
    if (!options.fileName.empty()) {
        const size_t slash = options.fileName.find_last_of(L"\\/");
        if (slash != text::WideView::npos) folder = options.fileName.substr(0, slash + 1);
        if (save && options.fileName.size() < file.size()) {
            std::copy(options.fileName.begin(), options.fileName.end(), file.begin());
        }
    }
    const text::WideString extension(options.defaultExtension);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = hwnd_;
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrDefExt = save && !extension.empty() ? extension.c_str() : nullptr;
    // The current folder stays where it was: exceptions.log goes there.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                   (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) return std::nullopt;
    return text::WideString(file.c_str());
}

void Win32Window::FindFromDialog(bool back) {
    const HWND box = GetDlgItem(findDialog_, edt1);
    const int length = GetWindowTextLengthW(box);
    if (length <= 0 || !onFind_) return;
    FindRequest request;
    request.action = back ? FindRequest::Action::FindPrevious : FindRequest::Action::FindNext;
    request.what.resize(static_cast<size_t>(length) + 1);
    request.what.resize(static_cast<size_t>(
        GetWindowTextW(box, request.what.data(), static_cast<int>(request.what.size()))));
    // The Replace dialog has no direction: down.
    const HWND up = GetDlgItem(findDialog_, rad1);
    request.down =
        !up || !IsWindowVisible(up) || SendMessageW(up, BM_GETCHECK, 0, 0) != BST_CHECKED;
    request.wholeWord = IsDlgButtonChecked(findDialog_, chx1) == BST_CHECKED;
    request.matchCase = IsDlgButtonChecked(findDialog_, chx2) == BST_CHECKED;
    onFind_(request);
}

void Win32Window::Found(const FINDREPLACEW& asked) {
    if (asked.Flags & FR_DIALOGTERM) {
        findDialog_ = nullptr;
        return;
    }
    FindRequest request;
    request.action = (asked.Flags & FR_REPLACEALL) ? FindRequest::Action::ReplaceAll
                     : (asked.Flags & FR_REPLACE)  ? FindRequest::Action::Replace
                                                   : FindRequest::Action::FindNext;
    request.what = asked.lpstrFindWhat;
    if (asked.lpstrReplaceWith) request.with = asked.lpstrReplaceWith;
    request.down = (asked.Flags & FR_DOWN) != 0 || request.action != FindRequest::Action::FindNext;
    request.matchCase = (asked.Flags & FR_MATCHCASE) != 0;
    request.wholeWord = (asked.Flags & FR_WHOLEWORD) != 0;
    if (onFind_) onFind_(request);
}

}  // namespace toolkit::win32
