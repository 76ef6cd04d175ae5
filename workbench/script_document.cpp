#include "workbench/script_document.h"

#include <utility>

text::WideView BareName(text::WideView fileName) {
    const size_t slash = fileName.find_last_of(ZAL_WIDE("/\\"));
    return slash == text::WideView::npos ? fileName : fileName.substr(slash + 1);
}

bool ScriptDocument::DiffersFrom(size_t length,
                                 const std::function<text::WideString()>& text) const {
    return length != SavedText.size() || text() != SavedText;
}

text::WideView ScriptDocument::ShownName() const {
    return FileName.empty() ? text::WideView(ZAL_WIDE("Untitled")) : BareName(FileName);
}

text::WideString ScriptDocument::StatusCaption(bool modified) const {
    text::WideString shown(ShownName());
    if (modified) shown.append(ZAL_WIDE(" *"));
    return shown;
}

text::WideView ScriptDocument::StatusHint() const {
    return FileName.empty() ? text::WideView(ZAL_WIDE("Not saved to a file yet"))
                            : text::WideView(FileName);
}

text::WideString ScriptDocument::SaveQuestion() const {
    text::WideString question = ZAL_WIDE("Save changes to ");
    question.append(ShownName()).append(ZAL_WIDE("?"));
    return question;
}

ScriptDocument::Overwrite ScriptDocument::BeforeSave(
    const std::optional<file_stamp::Stamp>& now) const {
    if (saveAsks_ == recovery::Ask::NotText) return Overwrite::AskNotText;
    if ((saveAsks_ == recovery::Ask::Stamp && now) || (FileStamp && now && *now != *FileStamp)) {
        return Overwrite::AskChanged;
    }
    return Overwrite::Write;
}

text::WideString ScriptDocument::OverwriteQuestion(Overwrite asked) const {
    if (asked == Overwrite::AskNotText) {
        text::WideString question = ZAL_WIDE(
            "The recovered script was not UTF-8 text: what did "
            "not read shows as \uFFFD. Overwrite ");
        question.append(BareName(FileName)).append(ZAL_WIDE(" with it?"));
        return question;
    }
    text::WideString question(BareName(FileName));
    question.append(
        ZAL_WIDE(" was changed by another program since it was opened or saved here. "
                 "Overwrite it with the script?"));
    return question;
}

void ScriptDocument::Saved(text::WideString content, text::WideView fileName) {
    SavedText = std::move(content);
    FileName = fileName;
    FileStamp.reset();
    saveAsks_ = recovery::Ask::No;
}

void ScriptDocument::Opened(script_files::Form form, std::optional<file_stamp::Stamp> stamp) {
    FileStamp = stamp;
    FileForm = form;
    FileForm.mixed = false;
}

void ScriptDocument::Emptied() {
    Saved(text::WideString(), text::WideView());
    FileForm = script_files::NewFileForm();
}

recovery::Origin ScriptDocument::Origin() const {
    return {FileName, FileStamp, FileForm, saveAsks_};
}

void ScriptDocument::Recovered(const recovery::Origin& origin) {
    FileName = origin.fileName;
    FileStamp = origin.stamp;
    FileForm = origin.form;
    saveAsks_ = origin.ask;
}
