// The two exported entry points and the operation table of ZAL.dll.
#include "interpreter/interface.h"
#include "reference/interpreter.h"

namespace {

using zalref::Interpreter;

Interpreter& Self(ZalInstance* self) { return *static_cast<Interpreter*>(self); }

template <WideText (Interpreter::*Operation)()>
WideText ZAL_CALL Get(ZalInstance* self) {
    return (Self(self).*Operation)();
}

template <WideText (Interpreter::*Operation)(WideText, WideText, ZalInt)>
WideText ZAL_CALL Run(ZalInstance* self, WideText script, WideText param, ZalInt mode) {
    return (Self(self).*Operation)(script, param, mode);
}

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
    .GetVersion = Get<&Interpreter::Version>,
    .GetVarStack = Get<&Interpreter::VarStack>,
    .GetObjectStack = Get<&Interpreter::ObjectStack>,
    .reserved12 = nullptr,
    .reserved13 = nullptr,
    .GetLog = Get<&Interpreter::Log>,
    .RunText = Run<&Interpreter::RunText>,
    .RunFile = Run<&Interpreter::RunFile>,
    .GetFunctionStack = Get<&Interpreter::FunctionStack>,
    .GetParamStack = Get<&Interpreter::ParamStack>,
};

}  // namespace

ZAL_EXPORT ZalInt ZAL_CALL GetZALInterface(ZalInstance** instance) {
    if (!instance) return 0;
    Interpreter* interpreter = Interpreter::Create();
    if (!interpreter) return 0;
    interpreter->table = &kTable;
    *instance = interpreter;
    return 1;
}

ZAL_EXPORT ZalInt ZAL_CALL FreeZALInterface(ZalInstance** instance) {
    if (!instance || !*instance || (*instance)->table != &kTable) return 0;
    delete static_cast<Interpreter*>(*instance);
    *instance = nullptr;
    return 1;
}
