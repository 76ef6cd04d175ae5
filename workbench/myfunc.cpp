#include "workbench/myfunc.h"

#include <string>

#include "platform/datetime.h"
#include "platform/file.h"
#include "workbench/exception.h"

namespace {

constexpr WideChar kLogFile[] = ZAL_WIDE("exceptions.log");

// Writes the text as UTF-8 without a byte-order mark; a file that cannot be
// opened or written raises an Exception naming it.
void WriteText(text::WideView fileName, text::WideView content, file::Mode mode) {
    const std::string bytes = text::ToUtf8(content);
    switch (file::Write(fileName, bytes, mode)) {
        case file::Outcome::Written:
            return;
        case file::Outcome::CannotOpen:
            throw Exception(ZAL_WIDE("Cannot open file \"") + text::WideString(fileName) +
                            ZAL_WIDE("\""));
        case file::Outcome::CannotWrite:
            throw Exception(ZAL_WIDE("Cannot write file \"") + text::WideString(fileName) +
                            ZAL_WIDE("\""));
    }
}

}  // namespace

void StrToList(TStrings* list, text::WideView content, text::WideView delimiter) {
    if (delimiter == ZAL_WIDE("0")) delimiter = ZAL_WIDE("\r\n");
    try {
        list->Clear();
        // `start` is where the remaining text begins: each found delimiter
        // drops the piece before it and only its own first character.
        size_t start = 0;
        if (!delimiter.empty()) {
            for (size_t found; (found = content.find(delimiter, start)) != text::WideView::npos;
                 start = found + 1) {
                if (found > start) list->Add(content.substr(start, found - start));
            }
        }
        const text::WideView rest = content.substr(start);
        if (!rest.empty() && rest != ZAL_WIDE("\n") && rest != ZAL_WIDE("\n\r")) list->Add(rest);
    } catch (const Exception& error) {
        WriteLog(kLogFile, ZAL_WIDE("StrToList(): ") + error.ToString());
    }
}

void WriteLog(text::WideView fileName, text::WideView message) {
    const text::WideString time = datetime::LongTimeNow();
    const text::WideString date = datetime::ShortDateNow();
    text::WideString line = ZAL_WIDE("[");
    line.append(date).append(ZAL_WIDE(" ")).append(time).append(ZAL_WIDE("] : "));
    line.append(message).append(ZAL_WIDE("\r\n"));
    AppendTextToFile(fileName, line);
}

// Opening for appending creates a missing file, as saving it would.
void AppendTextToFile(text::WideView fileName, text::WideView content) {
    WriteText(fileName, content, file::Mode::Append);
}

void SaveTextToFile(text::WideView fileName, text::WideView content) {
    WriteText(fileName, content, file::Mode::Replace);
}
