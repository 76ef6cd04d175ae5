// zalrun: runs the script file "script.es" through the interpreter library
// ZAL.dll and prints the interpreter's version, the result, the log and the
// four stack listings, then waits for a key.
//
// Exit status: 0 once the script has run, -1 when the library, one of its
// entry points or the interface cannot be had. When standard output did not
// take everything written to it, standard error says why, and a run that
// would have ended with 0 ends with 1.
#include <cstdio>
#include <exception>
#include <string>

#include "interpreter/session.h"
#include "platform/console.h"
#include "platform/text.h"

namespace {

zal::InterpreterSession session;

// Writes the text in the user's character set (the ANSI code page on
// Windows). It is converted and written in pieces through one buffer that
// every call reuses, so a text of any length comes out whole without being
// held whole a second time.
void ToAnsi(WideText text) {
    static text::Bytes buffer;
    static const text::PieceSink write = console::WriteBytes;
    text::ToLocale(text::View(text), buffer, write);
}

// The pause, then the report of a failed write; returns the exit status.
int End(int status) {
    console::Pause();
    const std::string failure = console::Finish();
    if (failure.empty()) return status;
    std::fprintf(stderr, "zalrun: cannot write the output: %s\n", failure.c_str());
    return status == 0 ? 1 : status;
}

int Fail(const char* message) {
    console::Write(message);
    console::Write("\n");
    return End(-1);
}

// A heading, then the getter's text; the getter is called once the heading
// is out.
void WriteBlock(const char* heading, ZalGetter getter) {
    console::Write(heading);
    console::Write("\n");
    ToAnsi(getter(session.instance));
    console::Write("\n");
}

int Run() {
    console::Start();
    zal::KeepCurrentFolderOutOfSearch();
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

    // The version is converted like every other text, so that it comes out
    // whole whatever the C runtime makes of wide output.
    console::Write("\n[Interpreter version: ");
    ToAnsi(operations.GetVersion(zal));
    console::Write("]\n\n");
    console::Write("Translating\n\n");
    // What the interpreter writes while it runs goes after what is written here.
    console::Flush();
    const WideText result = operations.RunFile(zal, ZAL_WIDE("script.es"), kNoParams, kRunMode);
    console::Write("\n\n***END***\n");
    console::Write("Result: ");
    ToAnsi(result);
    console::Write("\n");

    WriteBlock("+++Log+++", operations.GetLog);
    WriteBlock("+++Variable stack+++", operations.GetVarStack);
    WriteBlock("+++Object stack+++", operations.GetObjectStack);
    WriteBlock("+++Parameter stack+++", operations.GetParamStack);
    WriteBlock("+++Function stack+++", operations.GetFunctionStack);

    if (!zal::Close(session)) console::Write("Error interface ZAL_INTERFACE\n");
    return End(0);
}

}  // namespace

int main() {
    // The runner itself throws nothing; this is for what the C++ library may
    // throw (out of memory, a character set that cannot be converted to).
    try {
        return Run();
    } catch (const std::exception& e) {
        console::Finish();
        std::fprintf(stderr, "zalrun: %s\n", e.what());
        return -1;
    }
}
