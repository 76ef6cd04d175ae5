/*
 * Builds the object that stands in for the interpreter: GetInterface reads the environment,
 * creates a Double and points it at a constant table of functions. Each table function records its
 * call, then takes its text from Answer, which chooses by kVariant or from the files in the texts
 * folder. The texts live inside the Double, so a caller must be done with one before its next call
 * on the same object, and with all of them before FreeInterface deletes it.
 */
#include "doubles/double.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "doubles/mapped_file.h"
#include "platform/text.h"

namespace zaldouble {
namespace {

constexpr WideChar kForeign[] =
    ZAL_WIDE("Zal \u0417\u0430\u043b \u00f1 \u4e2d\u6587 \U0001F600 \xD800!");

// The line is 32 units long, so 32,768 copies make exactly 2^20 and the resize cuts nothing. With
// a line of another length it would keep the total and might cut the last line short.
text::WideString HugeText() {
    const text::WideView line = ZAL_WIDE("Zal interpreter \u0417\u0430\u043b 0123456789\r\n");
    text::WideString huge;
    huge.reserve(1 << 20);
    while (huge.size() < (1 << 20)) huge.append(line);
    huge.resize(1 << 20);
    return huge;
}

struct Double : ZalInstance {
    std::string textsDir;
    std::string recordFile;
    std::string say;
    int runMilliseconds = 0;  // how long RunText takes
    text::WideString answer;  // the last text returned, valid until the next call
    text::Bytes raw;          // a UTF-8 file's bytes
    MappedFile utf16;         // a UTF-16 file's text, returned as it is
};

Double* Self(ZalInstance* self) { return static_cast<Double*>(self); }

// Works on UTF-8 bytes: the escaped characters are ASCII, so they never match inside a longer
// sequence. A null text gives null without quotes, an empty one a pair of quotes.
std::string Quote(WideText text) {
    if (!text) return "null";
    std::string quoted = "\"";
    for (const char c : text::ToUtf8(text::View(text))) {
        switch (c) {
            case '\r':
                quoted += "\\r";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

// The stream is a temporary, closed at the end of the statement, so the line is written out before
// the operation goes on.
void Record(const std::string& recordFile, const std::string& call) {
    if (recordFile.empty()) return;
    std::ofstream(recordFile, std::ios::binary | std::ios::app) << call << '\n';
}

// The whole file into `content`, followed by two zero bytes that end it as a
// UTF-16 text; false if it cannot be opened.
bool ReadAll(const std::string& path, text::Bytes& content) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const auto bytes = static_cast<size_t>(file.tellg());
    content.resize(bytes + sizeof(WideChar));
    file.seekg(0);
    file.read(content.data(), static_cast<std::streamsize>(bytes));
    std::fill(content.begin() + static_cast<std::ptrdiff_t>(bytes), content.end(), '\0');
    return true;
}

WideText Answer(ZalInstance* self, const char* operation) {
    Double& d = *Self(self);
    switch (kVariant) {
        case Variant::NullTexts:
            return nullptr;
        case Variant::EmptyTexts:
            d.answer.clear();
            break;
        case Variant::ForeignTexts:
            d.answer = kForeign;
            break;
        case Variant::HugeTexts:
            d.answer = HugeText();
            break;
        default: {
            const std::string base = d.textsDir + "/" + operation;
            // Files are looked up anew on each call, so a test can swap them between calls. The
            // .utf16 file wins over the .txt one, and the operation's name is the fallback.
            if (!d.textsDir.empty() && d.utf16.Open(base + ".utf16")) {
                return reinterpret_cast<const WideChar*>(d.utf16.data());
            } else if (!d.textsDir.empty() && ReadAll(base + ".txt", d.raw)) {
                // Leaves off the two zero bytes that ReadAll added: a 5-byte file gives 7 bytes in
                // raw, of which 5 are converted.
                d.answer =
                    text::FromUtf8(std::string_view(d.raw.data(), d.raw.size() - sizeof(WideChar)));
            } else {
                d.answer = text::FromUtf8(operation);
            }
        }
    }
    return d.answer.c_str();
}

// The name is a template argument because the table's getters receive only the instance; each name
// so gets a function of its own.
template <const char* Name>
WideText ZAL_CALL Getter(ZalInstance* self) {
    Record(Self(self)->recordFile, std::string(Name) + "()");
    return Answer(self, Name);
}

template <const char* Name>
WideText ZAL_CALL Runner(ZalInstance* self, WideText script, WideText param, ZalInt mode) {
    Record(Self(self)->recordFile, std::string(Name) + "(" + Quote(script) + ", " + Quote(param) +
                                       ", " + std::to_string(mode) + ")");
    const std::string& say = Self(self)->say;
    // Written before the wait, so the output shows while the run still seems to be going on.
    if (!say.empty()) [[maybe_unused]]
        const auto written = write(1, say.data(), say.size());
    if (const int wait = Self(self)->runMilliseconds; wait > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    return Answer(self, Name);
}

constexpr char kGetVersion[] = "GetVersion";
constexpr char kGetVarStack[] = "GetVarStack";
constexpr char kGetObjectStack[] = "GetObjectStack";
constexpr char kGetLog[] = "GetLog";
constexpr char kRunText[] = "RunText";
constexpr char kRunFile[] = "RunFile";
constexpr char kGetFunctionStack[] = "GetFunctionStack";
constexpr char kGetParamStack[] = "GetParamStack";

const ZAL_INTERFACE kTable = {
    .reserved0 = nullptr,
    .reserved1 = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .reserved4 = nullptr,
    .reserved5 = nullptr,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
    .reserved8 = nullptr,
    .GetVersion = Getter<kGetVersion>,
    .GetVarStack = Getter<kGetVarStack>,
    .GetObjectStack = Getter<kGetObjectStack>,
    .reserved12 = nullptr,
    .reserved13 = nullptr,
    .GetLog = Getter<kGetLog>,
    .RunText = Runner<kRunText>,
    .RunFile = Runner<kRunFile>,
    .GetFunctionStack = Getter<kGetFunctionStack>,
    .GetParamStack = Getter<kGetParamStack>,
};

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

ZalInt GetInterface(ZalInstance** instance) {
    const std::string recordFile = Environment("ZAL_DOUBLE_RECORD");
    // Recorded before the variant is looked at, so a call that fails leaves its line too.
    Record(recordFile, "GetZALInterface");
    if (kVariant == Variant::GetFails) return 0;
    // The caller's variable is left as it was: a caller that did not set it
    // to null first reads whatever it held.
    if (kVariant == Variant::NoInterface) return 1;
    if (kVariant == Variant::NullTable) {
        static ZalInstance tableless = {nullptr};
        *instance = &tableless;
        return 1;
    }
    auto* d = new Double{};
    d->table = &kTable;
    d->textsDir = Environment("ZAL_DOUBLE_TEXTS");
    d->recordFile = recordFile;
    d->say = Environment("ZAL_DOUBLE_SAY");
    // An unset or non-numeric value gives 0, which means no wait.
    d->runMilliseconds = std::atoi(Environment("ZAL_DOUBLE_RUN_MS").c_str());
    *instance = d;
    return 1;
}

// Deleting through Double* rather than ZalInstance* runs the destructors that free the texts and
// unmap the file. FreeFails differs only in the returned 0: the object is gone and the pointer
// null all the same.
ZalInt FreeInterface(ZalInstance** instance) {
    Double* d = Self(*instance);
    Record(d->recordFile, "FreeZALInterface");
    delete d;
    *instance = nullptr;
    return kVariant == Variant::FreeFails ? 0 : 1;
}

}  // namespace zaldouble
