// The dialogs on the Win32 API: the number dialog, made in memory; the
// window's common dialogs (open, save, find and replace), its task dialog
// and message boxes are the window's own (dialogs.cpp).
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/text.h"

namespace toolkit::win32 {

// A small modal dialog asking for a whole number: a label, a number field,
// OK and Cancel. Its template is made in memory (dialog units, the shell's
// dialog font), so that the program needs no resource for it.
class NumberDialog {
public:
    static std::optional<int> Ask(HWND owner, text::WideView title, text::WideView label, int value,
                                  int minimum, int maximum);

private:
    static constexpr WORD kField = 100;
    static constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082;

    NumberDialog(int value, int minimum, int maximum);
    static void Append(std::vector<WORD>& form, text::WideView content);

    static void Item(std::vector<WORD>& form, DWORD style, short x, short y, short cx, short cy,
                     WORD id, WORD windowClass, text::WideView caption);

    static std::vector<WORD> Template(text::WideView title, text::WideView label);
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    int value_;
    int minimum_;
    int maximum_;
};

}  // namespace toolkit::win32
