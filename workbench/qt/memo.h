// The Qt layer's memo: the toolkit's Memo over memo::MemoWidget.
#pragma once

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/memory.h"
#include "workbench/qt/controls.h"
#include "workbench/qt/memo_widget.h"
#include "workbench/toolkit.h"

namespace toolkit::qt {

inline size_t CountCrLf(text::WideView content) {
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < content.size(); ++i) {
        if (content[i] == u'\r' && content[i + 1] == u'\n') ++pairs;
    }
    return pairs;
}

class QtMemo : public QtControl<Memo, memo::MemoWidget> {
public:
    QtMemo(QWidget* parent, text::WideView name, const Bounds& bounds)
        : QtControl(parent, name, bounds) {
        widget_->SetTabStopCharacters(4);
    }

    text::WideString Text() const override {
        const memo::TextStore& lines = widget_->Text();
        text::WideString content;
        content.reserve(static_cast<size_t>(lines.Size() + lines.LineCount() - 1));
        lines.Read(0, lines.Size(), [&](std::u16string_view part) {
            for (const char16_t c : part) {
                if (c == u'\n') content.push_back(u'\r');
                content.push_back(static_cast<WideChar>(c));
            }
        });
        return content;
    }

    void Clear() override {
        widget_->Clear();
        holdsLines_ = false;
    }

    void Append(std::span<const text::WideString> entries) override {
        if (entries.empty()) return;
        size_t length = 0;
        for (const text::WideString& entry : entries) length += entry.size() + 1;
        std::u16string lines;
        lines.reserve(length);
        // An empty memo shows one empty line, which the first entry fills;
        // after an entry, even an empty one, the next starts a line.
        bool breakFirst = holdsLines_ || !widget_->Text().Empty();
        for (const text::WideString& entry : entries) {
            if (breakFirst) lines.push_back(u'\n');
            breakFirst = true;
            for (const WideChar c : entry) {
                if (c != u'\n' && c != u'\r') lines.push_back(static_cast<char16_t>(c));
            }
        }
        widget_->AppendAtEnd(lines);
        holdsLines_ = true;
    }

    void SetText(text::WideView content) override {
        // What the text will take, refused before any of it is taken: two
        // bytes for each character but the CR of a CR LF, and the room its
        // pieces leave (at most a quarter more).
        const std::uint64_t pairs = CountCrLf(content);
        const std::uint64_t cost = (static_cast<std::uint64_t>(content.size()) - pairs) * 5 / 2;
        if (cost > memory::Left()) throw std::bad_alloc();
        // Lines ended by LF alone, in pieces, in one pass.
        memo::TextStore lines;
        std::u16string piece;
        piece.reserve(memo::TextStore::kPiece);
        for (size_t i = 0; i < content.size(); ++i) {
            char16_t c = static_cast<char16_t>(content[i]);
            if (c == u'\r') {
                if (i + 1 < content.size() && content[i + 1] == u'\n') ++i;
                c = u'\n';
            }
            piece.push_back(c);
            if (static_cast<memo::TextStore::Pos>(piece.size()) == memo::TextStore::kPiece) {
                lines.Append(piece);
                piece.clear();
            }
        }
        lines.Append(piece);
        widget_->ReplaceAll(std::move(lines));
        holdsLines_ = false;
    }

    void SetReadOnly(bool readOnly) override { widget_->SetReadOnly(readOnly); }
    void SetWantTabs(bool wantTabs) override { widget_->SetWantTabs(wantTabs); }

    // The widget's own edits, those of its keys.
    void Perform(EditCommand command) override {
        if (!CanPerform(command)) return;
        switch (command) {
            case EditCommand::Undo:
                widget_->Undo();
                break;
            case EditCommand::Redo:
                widget_->Redo();
                break;
            case EditCommand::Cut:
                widget_->Cut();
                break;
            case EditCommand::Copy:
                widget_->Copy();
                break;
            case EditCommand::Paste:
                widget_->Paste();
                break;
            case EditCommand::Delete:
                widget_->DeleteSelection();
                break;
            case EditCommand::SelectAll:
                widget_->SelectAll();
                break;
        }
    }
    bool CanPerform(EditCommand command) const override {
        const bool editable = !widget_->ReadOnly();
        switch (command) {
            case EditCommand::Undo:
                return widget_->CanUndo();
            case EditCommand::Redo:
                return widget_->CanRedo();
            case EditCommand::Cut:
            case EditCommand::Delete:
                return editable && widget_->HasSelection();
            case EditCommand::Copy:
                return widget_->HasSelection();
            case EditCommand::Paste:
                return editable && ClipboardHasText();
            case EditCommand::SelectAll:
                return !widget_->Text().Empty();
        }
        return false;
    }
    void ClearUndo() override { widget_->ClearUndo(); }

    size_t TextLength() const override {
        // A CR before each line break.
        const memo::TextStore& lines = widget_->Text();
        return static_cast<size_t>(lines.Size() + lines.LineCount() - 1);
    }

    int LineCount() const override {
        return static_cast<int>(std::min<memo::TextStore::Pos>(widget_->Text().LineCount(),
                                                               std::numeric_limits<int>::max()));
    }
    int CaretLine() const override { return static_cast<int>(widget_->CaretLine()); }

    void GoToLine(int line) override {
        const memo::TextStore& lines = widget_->Text();
        const auto start =
            lines.LineStart(std::clamp<memo::TextStore::Pos>(line, 0, lines.LineCount() - 1));
        widget_->Select(start, start);
        widget_->ShowPosition(start, true);
    }

    void OnLineChosen(std::function<void(text::WideView)> onChosen) override {
        if (!onChosen) {
            widget_->onLineChosen = nullptr;
            return;
        }
        widget_->onLineChosen = [onChosen = std::move(onChosen)](std::u16string_view line) {
            onChosen(text::WideView(reinterpret_cast<const WideChar*>(line.data()), line.size()));
        };
    }

    // Places in the text joined by CR LF, to and from the memo's, whose
    // lines end in LF alone: a CR before each line break.
    size_t ToCrLf(memo::TextStore::Pos at) const {
        return static_cast<size_t>(at + widget_->Text().LineOf(at));
    }
    memo::TextStore::Pos FromCrLf(size_t place) const {
        const memo::TextStore& lines = widget_->Text();
        const auto at = static_cast<memo::TextStore::Pos>(place);
        // The last line whose start, with the CRs before it, is at or
        // before the place.
        memo::TextStore::Pos low = 0, high = lines.LineCount() - 1;
        while (low < high) {
            const memo::TextStore::Pos middle = (low + high + 1) / 2;
            if (lines.LineStart(middle) + middle <= at) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return std::min(at - low, lines.Size());
    }

    std::pair<size_t, size_t> Selection() const override {
        const auto from = std::min(widget_->Anchor(), widget_->Position());
        const auto to = std::max(widget_->Anchor(), widget_->Position());
        return {ToCrLf(from), ToCrLf(to)};
    }
    void Select(size_t anchor, size_t caret) override {
        widget_->Select(FromCrLf(anchor), FromCrLf(caret));
    }
    CaretPlace Caret() const override {
        const memo::TextStore& lines = widget_->Text();
        const auto caret = widget_->Position();
        const auto line = lines.LineOf(caret);
        // The widget's own places, where a line end is one character.
        const auto from = std::min(widget_->Anchor(), caret);
        const auto to = std::max(widget_->Anchor(), caret);
        return {.line = static_cast<int>(
                    std::min<memo::TextStore::Pos>(line, std::numeric_limits<int>::max())),
                .column = static_cast<int>(std::min<memo::TextStore::Pos>(
                    caret - lines.LineStart(line), std::numeric_limits<int>::max())),
                .selected = static_cast<long long>(to - from)};
    }
    void OnCaretMoved(std::function<void()> onMoved) override {
        Tell(&memo::MemoWidget::caretMoved, std::move(onMoved));
    }
    void OnFocus(std::function<void()> onFocus) override {
        Tell(&memo::MemoWidget::focused, std::move(onFocus));
    }
    void ShowLine(int line) override {
        const memo::TextStore& lines = widget_->Text();
        widget_->ShowPosition(
            lines.LineStart(std::clamp<memo::TextStore::Pos>(line, 0, lines.LineCount() - 1)),
            true);
    }
    void ReplaceSelection(text::WideView with) override {
        widget_->ReplaceText(widget_->Anchor(), widget_->Position(), ToQt(with));
    }
    void SetLineNumbers(bool shown) override { widget_->SetLineNumbers(shown); }
    void SetMarkedLine(int line) override { widget_->SetMarkedLine(line); }
    void OnChanged(std::function<void()> onChanged) override {
        Tell(&memo::MemoWidget::edited, std::move(onChanged));
    }

    QWidget* Viewport() const { return widget_->viewport(); }
    QWidget* Widget() const { return widget_; }

private:
    // The handler (nothing: none) told each time the widget sends the signal.
    void Tell(void (memo::MemoWidget::*signal)(), std::function<void()> handler) {
        QObject::disconnect(widget_, signal, nullptr, nullptr);
        if (handler) {
            QObject::connect(widget_, signal, widget_,
                             [handler = std::move(handler)] { handler(); });
        }
    }

    bool holdsLines_ = false;  // an empty memo may still show one empty line
};

}  // namespace toolkit::qt
