// The main window's script file: New, Open, Save and Save As, the question
// before unsaved changes are let go, and the recovery copy of Text.
#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "platform/file_stamp.h"
#include "workbench/main.h"
#include "workbench/script_document.h"
#include "workbench/script_files.h"

namespace {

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

}  // namespace

bool TIDEForm::Modified() const {
    return DiffersFrom(Text->GetTextLen(), [this] { return Text->GetText(); });
}

void TIDEForm::ShowFileStatus(std::optional<bool> modified) {
    FileStatus->SetCaption(StatusCaption(modified ? *modified : Modified()));
    FileStatus->SetHint(StatusHint());
}

bool TIDEForm::QuerySave() {
    if (!Modified()) return true;
    switch (AskToSave(SaveQuestion())) {
        case toolkit::SaveAnswer::Save:
            return SaveCurrent();
        case toolkit::SaveAnswer::DontSave:
            return true;
        case toolkit::SaveAnswer::Cancel:
            break;
    }
    return false;
}

void TIDEForm::NewClick(TObject* /*Sender*/) {
    if (QuerySave()) {
        Text->SetText(text::WideView());
        Text->ClearUndo();
        SetMark(0);
        MarkSaved(text::WideString(), text::WideView());
        Emptied();
    }
    Text->SetFocus();
}

void TIDEForm::OpenClick(TObject* /*Sender*/) {
    if (QuerySave()) {
        if (const auto chosen = AskFileToOpen(ScriptDialog(FileName))) OpenFile(*chosen);
    }
    Text->SetFocus();
}

void TIDEForm::SaveClick(TObject* /*Sender*/) {
    SaveCurrent();
    Text->SetFocus();
}

bool TIDEForm::SaveCurrent() {
    if (FileName.empty()) {
        const auto chosen = AskFileToSave(ScriptDialog(FileName));
        return chosen && SaveFile(*chosen);
    }
    const text::WideString fileName = FileName;
    const Overwrite asked = BeforeSave(file_stamp::Of(fileName));
    if (asked != Overwrite::Write && !AskYesNo(OverwriteQuestion(asked))) {
        Log->Lines->Add(Quoted(asked == Overwrite::AskNotText
                                   ? ZAL_WIDE("Not saved, the recovered script was not text:")
                                   : ZAL_WIDE("Not saved, changed by another program:"),
                               fileName));
        return false;
    }
    return SaveFile(fileName);
}

void TIDEForm::SaveAsClick(TObject* /*Sender*/) {
    if (const auto chosen = AskFileToSave(ScriptDialog(FileName))) SaveFile(*chosen);
    Text->SetFocus();
}

void TIDEForm::FormDropFiles(TObject* /*Sender*/, std::span<const text::WideString> FileNames) {
    if (FileNames.empty()) return;
    if (QuerySave()) OpenFile(FileNames.front());
    Text->SetFocus();
}

void TIDEForm::OpenFile(text::WideView fileName) {
    try {
        // The file as it is before the read: a change while it is read shows
        // as a change at the next save.
        const std::optional<file_stamp::Stamp> stamp = file_stamp::Of(fileName);
        script_files::Script script = script_files::Read(fileName);
        Text->SetText(script.text);
        SetMark(0);
        // The control holds the text now: this copy goes before the next.
        text::WideString().swap(script.text);
        // Another file's script is not one undo away under this file's name.
        Text->ClearUndo();
        // As the control gives it back, its lines joined by CR LF.
        MarkSaved(Text->GetText(), fileName);
        Opened(script.form, stamp);
        Log->Lines->Add(Quoted(ZAL_WIDE("Opened"), fileName));
        if (script.form.mixed) {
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
        text::WideString script = Text->GetText();
        script_files::Write(fileName, script, FileForm);
        MarkSaved(std::move(script), fileName);
        FileStamp = file_stamp::Of(FileName);
        Log->Lines->Add(Quoted(ZAL_WIDE("Saved"), fileName));
        return true;
    } catch (const Exception& error) {
        Log->Lines->Add(error.ToString());
        return false;
    }
}

void TIDEForm::MarkSaved(text::WideString content, text::WideView fileName) {
    Saved(std::move(content), fileName);
    RemoveRecovery();
    // Text holds what was saved: nothing to read it again for.
    ShowFileStatus(false);
}

text::WideString TIDEForm::SaveRecovery(const text::WideString& script) {
    uncopiedSince_.reset();
    recoveryTimer_->Stop();
    return recovery_.Write(script, Origin());
}

void TIDEForm::RemoveRecovery() {
    uncopiedSince_.reset();
    recoveryTimer_->Stop();
    recovery_.Remove();
}

void TIDEForm::RecoveryEdited() {
    const auto now = Now();
    if (!uncopiedSince_) uncopiedSince_ = now;
    // Typing that never pauses still gets its copy: the timer is no longer
    // put off once the oldest edit waited long enough.
    if (now - *uncopiedSince_ < kCopyAtMost) recoveryTimer_->Start(kCopyDelay);
}

void TIDEForm::RecoveryTimeout(TObject* /*Sender*/) {
    if (!Modified()) {
        RemoveRecovery();
        return;
    }
    const text::WideString why = SaveRecovery(Text->GetText());
    if (why.empty()) {
        copyFailureSaid_ = false;
    } else if (!std::exchange(copyFailureSaid_, true)) {
        Log->Lines->Add(ZAL_WIDE("No recovery copy of the script: ") + why);
    }
}

void TIDEForm::RestoreRecovery() {
    recovery::Restored restored = recovery_.TakeOver();
    if (!restored.copyName.empty()) {
        Text->SetText(restored.script);
        Text->ClearUndo();
        text::WideString().swap(restored.script);
        // The file it was edited from, if any: the script comes back
        // unsaved under that name, and a save asks first when the file
        // changed since, or when how it stood is not known.
        const recovery::Origin& origin = restored.record.origin;
        Recovered(origin);
        text::WideString line =
            FileName.empty() ? text::WideString(ZAL_WIDE("Recovered the unsaved script copied at "))
                             : Quoted(ZAL_WIDE("Recovered the unsaved script of"), FileName) +
                                   ZAL_WIDE(" copied at ");
        line.append(restored.copiedAt);
        line.append(ZAL_WIDE(", before a window that was ended without closing"));
        Log->Lines->Add(line);
        if (!restored.record.nameLost.empty()) {
            Log->Lines->Add(ZAL_WIDE("The recovered script has no file: ") +
                            text::FromUtf8(restored.record.nameLost));
        }
        if (!restored.notText.empty()) {
            Log->Lines->Add(Quoted(ZAL_WIDE("The recovery copy"), restored.copyName) +
                            ZAL_WIDE(" is ") + text::FromUtf8(restored.notText) +
                            ZAL_WIDE(": what did not read shows as \uFFFD"));
        }
        if (origin.ask == recovery::Ask::Stamp && !FileName.empty()) {
            Log->Lines->Add(Quoted(ZAL_WIDE("How"), FileName) +
                            ZAL_WIDE(" stood on disk does not read back: a save asks first"));
        }
    }
    for (const text::WideString& line : restored.log) Log->Lines->Add(line);
}
