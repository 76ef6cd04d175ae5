// The script as a file, apart from the window that shows it: the file's
// name, the form its text is written in (line ends, byte-order mark), how it
// stood on disk, what was last opened or saved (so whether the script holds
// unsaved changes), and what a save or a question before one says. The form
// keeps the text in its memo; this keeps what the text is compared with and
// written as, and what the recovery record keeps of it (recovery.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/file_stamp.h"
#include "platform/text.h"
#include "workbench/recovery.h"
#include "workbench/script_files.h"

// The name a file is shown by in questions: its name without the folder.
text::WideView BareName(text::WideView fileName);

class ScriptDocument {
public:
    // The script file the text was last opened from or saved to; empty
    // until then.
    text::WideString FileName;
    // How that file writes its text (line ends, byte-order mark), for the
    // next save: the form it was opened in; with no file, a new file's.
    script_files::Form FileForm = script_files::NewFileForm();
    // What the text was when it was last opened, saved or emptied by New:
    // the text holds unsaved changes while it differs from this.
    text::WideString SavedText;
    // The current file as it was on disk when opened or last saved; nothing
    // without a file, or when the file could not be examined.
    std::optional<file_stamp::Stamp> FileStamp;

    // Whether a text of `length` characters differs from SavedText. Most
    // edits change the length: `text` is read only when it might be the
    // one saved.
    bool DiffersFrom(size_t length, const std::function<text::WideString()>& text) const;

    // The file's bare name, or "Untitled" with no file.
    text::WideView ShownName() const;
    // The file status line: the shown name, and " *" with unsaved changes.
    text::WideString StatusCaption(bool modified) const;
    // Its tooltip: the file's full name.
    text::WideView StatusHint() const;
    // What is asked before unsaved changes are let go.
    text::WideString SaveQuestion() const;

    // What a save over FileName asks first, the file being as `now` says:
    // nothing, whether to write over a file another program changed since
    // it was opened or saved (or whose stamp did not read back from the
    // recovery record), or whether to write a recovered script that was
    // not UTF-8 text.
    enum class Overwrite { Write, AskChanged, AskNotText };
    Overwrite BeforeSave(const std::optional<file_stamp::Stamp>& now) const;
    // The question for `asked` (not Write).
    text::WideString OverwriteQuestion(Overwrite asked) const;

    // The text now holds what was opened or saved, with that file (if any):
    // nothing unsaved, nothing to ask before the next save. The stamp is
    // the caller's to set.
    void Saved(text::WideString content, text::WideView fileName);
    // The file was opened in `form` (the line ends a save writes: the
    // first line's, when they were mixed) and stood as `stamp` before the
    // read.
    void Opened(script_files::Form form, std::optional<file_stamp::Stamp> stamp);
    // New: an empty script with no file, in a new file's form.
    void Emptied();

    // What the recovery record keeps of the file, and the file a script
    // given back from a record is unsaved under.
    recovery::Origin Origin() const;
    void Recovered(const recovery::Origin& origin);

private:
    // Why a save over FileName asks first, for a script given back with
    // something not known: until the next open or save.
    recovery::Ask saveAsks_ = recovery::Ask::No;
};
