// Text utilities of the workbench: the line splitter for texts returned by
// the interpreter, and the file helpers behind its exception log.
#pragma once

#include "platform/text.h"
#include "workbench/strings.h"

// Fills list with the pieces of content between occurrences of delimiter;
// the delimiter "0" stands for CR LF. Only the first character of each
// delimiter is dropped, so with CR LF every entry after the first begins with
// a line feed. Empty pieces are skipped, and so is a last piece that is a
// lone line feed or a line feed and a carriage return. An Exception raised by
// the list is written to "exceptions.log" and not passed on; the entries
// already added stay.
void StrToList(TStrings* list, text::WideView content, text::WideView delimiter);

// Appends "[<short date> <long time>] : <message>" and CR LF to the file.
void WriteLog(text::WideView fileName, text::WideView message);

// Appends content as UTF-8 to the file, creating it if needed.
void AppendTextToFile(text::WideView fileName, text::WideView content);

// Creates or replaces the file with content as UTF-8 (no byte-order mark).
void SaveTextToFile(text::WideView fileName, text::WideView content);
