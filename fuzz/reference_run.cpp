// The project's ZAL.dll end to end: the input is a script (read loosely as
// UTF-8, see LooseText; after a NUL byte comes the parameter text), run
// through RunText on a fresh interface, then all five getters.
//
// Properties: every returned text is valid UTF-16; the log and the listings
// are lines separated by CR LF with none after the last; every listing entry
// is one line with nothing in it that would break or hide a line; the
// parameter stack lists the parameter text's non-empty lines; the interface
// answers the next run as a new one would; nothing leaks (LeakSanitizer, in
// the fuzz build). An endless script meets the run's time bound (2 s here,
// under libFuzzer's timeout), and a memory-hungry one the heap limit.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "interpreter/interface.h"

ZAL_EXPORT ZalInt ZAL_CALL GetZALInterface(ZalInstance** instance);
ZAL_EXPORT ZalInt ZAL_CALL FreeZALInterface(ZalInstance** instance);

namespace {

using text::WideString;
using text::WideView;

// Splits at CR LF; a lone CR or LF breaks the property.
std::vector<WideView> CrLfLines(WideView text) {
    std::vector<WideView> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == u'\n');
            lines.push_back(text.substr(start, i - start));
            start = i + 2;
            ++i;
        } else {
            FUZZ_CHECK(text[i] != u'\n');
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

// A returned text: NUL-terminated and valid UTF-16.
WideView Returned(WideText text) {
    FUZZ_CHECK(text != nullptr);
    const WideView view(text);
    FUZZ_CHECK(fuzz::IsValidUtf16(view));
    return view;
}

// A listing: one entry per line, each non-empty and free of anything that
// breaks or hides a line (controls, DEL, the C1 controls, U+2028, U+2029).
std::vector<WideView> Listing(WideText text) {
    const std::vector<WideView> lines = CrLfLines(Returned(text));
    for (const WideView line : lines) {
        FUZZ_CHECK(!line.empty());
        for (const WideChar c : line) {
            FUZZ_CHECK(c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c != 0x2028 && c != 0x2029);
        }
    }
    return lines;
}

// The parameter text's non-empty lines (CR LF, LF or CR end a line), with
// unpaired surrogates as U+FFFD.
std::vector<WideString> ParamLines(WideView params) {
    std::vector<WideString> lines;
    const WideString clean = fuzz::ReplaceUnpaired(params, 0xFFFD);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= clean.size(); ++i) {
        if (i == clean.size() || clean[i] == u'\r' || clean[i] == u'\n') {
            if (i > start) lines.push_back(clean.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const WideString script = fuzz::LooseText(input.substr(0, nul));
    const WideString params =
        nul == std::string_view::npos ? WideString() : fuzz::LooseText(input.substr(nul + 1));
    // A parameter text is NUL-terminated: it ends at its first U+0000.
    const WideView paramsSent(params.c_str());

    static const bool bounded = ::setenv("ZAL_RUN_SECONDS", "2", 0) == 0;
    FUZZ_CHECK(bounded);
    ZalInstance* zal = nullptr;
    FUZZ_CHECK(GetZALInterface(&zal) == 1 && zal && zal->table);
    const ZAL_INTERFACE& table = *zal->table;

    Returned(table.RunText(zal, script.c_str(), params.c_str(), 1));
    CrLfLines(Returned(table.GetLog(zal)));
    const std::vector<WideView> vars = Listing(table.GetVarStack(zal));
    for (const WideView line : vars) FUZZ_CHECK(line.find(u" = ") != WideView::npos);
    const std::vector<WideView> objects = Listing(table.GetObjectStack(zal));
    for (const WideView line : objects) FUZZ_CHECK(line.find(u" = ") != WideView::npos);
    FUZZ_CHECK(objects.size() <= vars.size());
    const std::vector<WideView> functions = Listing(table.GetFunctionStack(zal));
    for (const WideView line : functions)
        FUZZ_CHECK(line.ends_with(u")") || line.starts_with(u"class "));

    const std::vector<WideView> paramStack = CrLfLines(Returned(table.GetParamStack(zal)));
    const std::vector<WideString> expected = ParamLines(paramsSent);
    FUZZ_CHECK(paramStack.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) FUZZ_CHECK(paramStack[i] == expected[i]);

    // Whatever the script did, the interface still answers a new run.
    // (A script may have replaced the built-ins it uses; this run uses none.)
    FUZZ_CHECK(WideView(table.RunText(zal, u"6 * 7", u"", 1)) == u"42");
    FUZZ_CHECK(WideView(table.GetLog(zal)).empty());
    FUZZ_CHECK(WideView(table.GetParamStack(zal)).empty());

    FUZZ_CHECK(FreeZALInterface(&zal) == 1 && zal == nullptr);
    return 0;
}
