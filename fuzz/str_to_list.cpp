// StrToList, the workbench's line splitter (workbench/myfunc).
//
// The first input byte chooses the delimiter: odd, "0" (CR LF, what every
// caller passes); even, the next (byte / 2) % 4 UTF-16 units of the input
// (possibly none); the rest of the input is the text, as UTF-16.
//
// Properties for every delimiter: no entry is empty or holds the delimiter,
// the entries are pieces of the text in order, each followed in the text by
// the delimiter, except a last one that ends the text. For CR LF, the
// entries joined again by CR give the text back, without a CR LF at its very
// start (the empty first piece) and without the lone line feed, or line feed
// and carriage return, left over after its last CR LF.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "workbench/myfunc.h"
#include "workbench/strings.h"

namespace {

using text::WideString;
using text::WideView;

void CheckPieces(const TStringList& list, WideView content, WideView delimiter) {
    // Each entry is found at the first place from `at` where it is followed
    // by the delimiter, or, for the last, where it ends the text; the next
    // search starts one character past it.
    std::size_t at = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const WideView entry = list[i];
        FUZZ_CHECK(!entry.empty());
        FUZZ_CHECK(delimiter.empty() || entry.find(delimiter) == WideView::npos);
        if (delimiter.empty()) FUZZ_CHECK(entry == content);
        const bool last = i + 1 == list.Count();
        std::size_t found = content.find(entry, at);
        while (found != WideView::npos &&
               !content.substr(found + entry.size()).starts_with(delimiter) &&
               !(last && found + entry.size() == content.size()))
            found = content.find(entry, found + 1);
        FUZZ_CHECK(found != WideView::npos);
        at = found + entry.size() + 1;
    }
}

void CheckCrLf(const TStringList& list, WideView content) {
    WideString joined;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (i > 0) joined += u'\r';
        joined += list[i];
        // Every entry after the first begins with the line feed of its CR LF.
        if (i > 0) FUZZ_CHECK(list[i].starts_with(u"\n"));
    }
    // The CR of each CR LF joins two entries; the CR of a CR LF at the very
    // start is dropped with the empty piece before it, and so is a dropped
    // last piece with the CR before it.
    WideView expected = content;
    if (expected.starts_with(u"\r\n")) expected.remove_prefix(1);
    const std::size_t last = content.rfind(u"\r\n");
    const WideView rest = last == WideView::npos ? content : content.substr(last + 1);
    if (rest == u"\n" || rest == u"\n\r") {
        FUZZ_CHECK(expected.ends_with(rest));
        expected.remove_suffix(rest.size() + (expected.size() > rest.size() ? 1 : 0));
    }
    FUZZ_CHECK(joined == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const WideString units = fuzz::WideFromBytes(data + 1, size - 1);
    WideString delimiter = u"0";
    std::size_t skip = 0;
    if ((data[0] & 1) == 0) {
        skip = std::min<std::size_t>((data[0] >> 1) % 4, units.size());
        delimiter = units.substr(0, skip);
    }
    const WideView content = WideView(units).substr(skip);

    TStringList list;
    list.Add(u"left over from before");
    StrToList(&list, content, delimiter);
    const WideView used = delimiter == u"0" ? WideView(u"\r\n") : WideView(delimiter);
    CheckPieces(list, content, used);
    if (used == u"\r\n") CheckCrLf(list, content);
    return 0;
}
