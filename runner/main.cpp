// zalrun: runs the script file "script.es" through the interpreter library
// ZAL.dll and prints the interpreter's version, the result, the log and the
// four stack listings, then waits for a key.
//
// Exit status: 0 once the script has run, -1 when the library, one of its
// entry points or the interface cannot be had.
#include <cstdio>

#include "interpreter/session.h"
#include "platform/console.h"
#include "platform/text.h"

namespace {

zal::InterpreterSession session;

// The text in the user's character set. One buffer serves every call, so the
// result is valid until the next call; the buffer starts at 12000 bytes and
// grows when a text needs more, so no text is cut.
const char* ToAnsi(WideText text) {
    static text::Bytes buffer(12000);
    text::ToLocale(text::View(text), buffer);
    return buffer.data();
}

void Write(const char* narrow) { std::fputs(narrow, stdout); }

int Fail(const char* message) {
    Write(message);
    Write("\n");
    console::Pause();
    return -1;
}

// A heading, then the getter's text; the getter is called once the heading
// is out.
void WriteBlock(const char* heading, ZalGetter getter) {
    Write(heading);
    Write("\n");
    Write(ToAnsi(getter(session.instance)));
    Write("\n");
}

}  // namespace

int main() {
    text::UseUserLocale();

    switch (zal::Open(session, kLibraryName)) {
        case zal::BindResult::NoLibrary:
            return Fail("No DLL!");
        case zal::BindResult::NoGetInterface:
            return Fail("Error GetZAL");
        case zal::BindResult::NoFreeInterface:
            return Fail("Error FreeZAL");
        case zal::BindResult::InterfaceFailed:
            return Fail("Error interface ZAL_INTERFACE");
        case zal::BindResult::Bound:
            break;
    }
    ZalInstance* const zal = session.instance;
    const ZAL_INTERFACE& operations = *zal->table;

    console::WriteWide(ZAL_WIDE("\n[Interpreter version: %s]\n\n"), operations.GetVersion(zal));
    Write("Translating\n\n");
    // What the interpreter writes while it runs goes after what is written here.
    std::fflush(stdout);
    const WideText result = operations.RunFile(zal, ZAL_WIDE("script.es"), kNoParams, kRunMode);
    Write("\n\n***END***\n");
    Write("Result: ");
    Write(ToAnsi(result));
    Write("\n");

    WriteBlock("+++Log+++", operations.GetLog);
    WriteBlock("+++Variable stack+++", operations.GetVarStack);
    WriteBlock("+++Object stack+++", operations.GetObjectStack);
    WriteBlock("+++Parameter stack+++", operations.GetParamStack);
    WriteBlock("+++Function stack+++", operations.GetFunctionStack);

    if (!zal::Close(session)) Write("Error interface ZAL_INTERFACE\n");
    console::Pause();
    return 0;
}
