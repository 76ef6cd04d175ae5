#include "workbench/myfunc.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/datetime.h"
#include "workbench/exception.h"

namespace {

constexpr WideChar kLogFile[] = ZAL_WIDE("exceptions.log");

std::filesystem::path PathOf(text::WideView fileName) {
    return std::filesystem::path(text::WideString(fileName));
}

void Write(std::ofstream& file, text::WideView fileName, text::WideView content) {
    const std::string bytes = text::ToUtf8(content);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    if (!file) {
        throw Exception(ZAL_WIDE("Cannot write file \"") + text::WideString(fileName) +
                        ZAL_WIDE("\""));
    }
}

[[noreturn]] void CannotOpen(text::WideView fileName) {
    throw Exception(ZAL_WIDE("Cannot open file \"") + text::WideString(fileName) + ZAL_WIDE("\""));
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

void AppendTextToFile(text::WideView fileName, text::WideView content) {
    const std::filesystem::path path = PathOf(fileName);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        SaveTextToFile(fileName, content);
        return;
    }
    std::ofstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file) CannotOpen(fileName);
    file.seekp(0, std::ios::end);
    Write(file, fileName, content);
}

void SaveTextToFile(text::WideView fileName, text::WideView content) {
    std::ofstream file(PathOf(fileName), std::ios::binary | std::ios::out | std::ios::trunc);
    if (!file) CannotOpen(fileName);
    Write(file, fileName, content);
}
