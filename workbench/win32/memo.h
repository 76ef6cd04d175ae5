// The memo on the Win32 API: a multi-line EDIT control without its cap on
// the text's length, with the line numbers beside it (gutter.cpp).
#pragma once

#include <windows.h>

#include <functional>
#include <span>

#include "workbench/toolkit.h"
#include "workbench/win32/controls.h"

namespace toolkit::win32 {

// The line numbers beside a memo's EDIT control: a window of its own that
// draws, in the control's font and rows, the numbers of the lines in view.
// Its window text is the numbers drawn ("41 42 ... 60", a marked one with a
// '*' before it), for what reads the screen.
inline constexpr wchar_t kGutterClass[] = L"ZalbenchGutter";
inline constexpr int kFirstGutterId = 200;

class Win32Memo : public Win32Text<Memo> {
public:
    Win32Memo(Host& host, HWND hwnd, const Bounds& bounds, int gutterId);
    ~Win32Memo();
    Win32Memo(const Win32Memo&) = delete;
    Win32Memo& operator=(const Win32Memo&) = delete;

    text::WideString Text() const override { return WindowText(hwnd_); }

    void Clear() override;
    void Append(std::span<const text::WideString> entries) override;
    void SetText(text::WideView content) override;

    void SetReadOnly(bool readOnly) override { SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0); }
    void SetWantTabs(bool wantTabs) override { wantTabs_ = wantTabs; }
    bool WantsTabs() const { return wantTabs_; }

    void ClearUndo() override { SendMessageW(hwnd_, EM_EMPTYUNDOBUFFER, 0, 0); }

    size_t TextLength() const override;
    int LineCount() const override;
    int CaretLine() const override;
    void GoToLine(int line) override;
    void OnLineChosen(std::function<void(text::WideView)> onChosen) override;
    bool ChoosesLines() const { return static_cast<bool>(onLineChosen_); }

    void ShowLine(int line) override;
    void ReplaceSelection(text::WideView with) override;
    void SetLineNumbers(bool shown) override;
    void SetMarkedLine(int line) override;

    void OnChanged(std::function<void()> onChanged) override { onChanged_ = std::move(onChanged); }

    // EN_CHANGE: the user changed the text (not the program's own sets).
    void Changed() const;
    void Place() override;

    HWND Gutter() const { return gutter_; }

    static LRESULT CALLBACK GutterProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Tells the handler the text of the caret's line.
    void ChooseCaretLine() const;

protected:
    void Handled(UINT message) override;

private:
    // While the program sets the text, EN_CHANGE is not the user's.
    struct Quiet {
        explicit Quiet(Win32Memo& memo) : memo_(memo), was_(memo.quiet_) { memo.quiet_ = true; }
        ~Quiet() { memo_.quiet_ = was_; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
        Win32Memo& memo_;
        bool was_;
    };

    HFONT Font() const { return reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)); }

    // The height of a row and the width of a digit in the control's font.
    SIZE Cell() const;
    int VisibleRows() const;

    // As wide as the largest number needs, two digits at least.
    int GutterWidth() const;

    // Where the first line in view stands in the control's client area.
    int FirstRowTop(int first) const;

    // The gutter over the left of the control's client area, as wide as its
    // numbers need, and the control's left margin as wide.
    void PlaceGutter();

    // Repaints the gutter when what it shows changed (or always); widens or
    // narrows it when the largest number needs another width.
    void RefreshGutter(bool always);
    void PaintGutter(HWND gutter);

    bool holdsLines_ = false;  // an empty control may still hold one empty line
    bool wantTabs_ = false;
    bool quiet_ = false;
    std::function<void(text::WideView)> onLineChosen_;
    std::function<void()> onChanged_;
    int gutterId_;
    HWND gutter_ = nullptr;
    int markedLine_ = -1;
    int shownFirst_ = -1, shownLines_ = -1, shownTop_ = 0;
    SIZE cell_ = {8, 13};  // a digit's width and a row's height, as last placed
    int placedWidth_ = 0;  // the width the numbers needed, as last placed
    bool placing_ = false;
};

}  // namespace toolkit::win32
