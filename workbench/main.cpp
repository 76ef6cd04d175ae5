#include "workbench/main.h"

#include <memory>

#include "workbench/myfunc.h"

TIDEForm* IDEForm = nullptr;
zal::InterpreterSession Session;

namespace {

constexpr toolkit::WindowStyle kWindow = {
    .caption = ZAL_WIDE("ZAL Demo"),
    .clientWidth = 868,
    .clientHeight = 532,
    .fontName = ZAL_WIDE("Tahoma"),
    .fontPixelHeight = 11,
};

constexpr WideChar kLineBreak[] = ZAL_WIDE("0");  // StrToList's name for CR LF

// The interface, or an Exception when the binding failed.
ZalInstance& Interface() {
    if (!Session.instance) {
        throw Exception(ZAL_WIDE("Run: no ZAL_INTERFACE, the interpreter library is not bound"));
    }
    return *Session.instance;
}

text::WideView Call(ZalGetter getter, ZalInstance& zal) { return text::View(getter(&zal)); }

}  // namespace

TIDEForm::TIDEForm(TApplication* owner) : TForm(owner, kWindow) {
    CreateControls();
    ConnectEvents();
    BindInterpreter();
}

void TIDEForm::CreateControls() {
    Text = AddMemo(ZAL_WIDE("Text"), {8, 8, 511, 322});
    Run = AddButton(ZAL_WIDE("Run"), {8, 336, 75, 25}, ZAL_WIDE("Run"));
    Result = AddEdit(ZAL_WIDE("Result"), {89, 338, 430, 21});
    Log = AddMemo(ZAL_WIDE("Log"), {8, 384, 511, 140});
    Stacks = AddMemo(ZAL_WIDE("Stacks"), {525, 8, 335, 516});
}

void TIDEForm::ConnectEvents() {
    Run->OnClick = [this](TObject* sender) { RunClick(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TIDEForm::BindInterpreter() {
    switch (zal::Open(Session, ZAL_WIDE("ZAL.dll"))) {
        case zal::BindResult::NoLibrary:
            Log->Lines->Add(ZAL_WIDE("DLL error!"));
            break;
        case zal::BindResult::NoGetInterface:
            Log->Lines->Add(ZAL_WIDE("Ошибка инициализации GetZAL"));
            break;
        case zal::BindResult::NoFreeInterface:
            Log->Lines->Add(ZAL_WIDE("Ошибка инициализации FreeZAL"));
            break;
        case zal::BindResult::InterfaceFailed:
            Log->Lines->Add(ZAL_WIDE("Ошибка инициализации интерфейса ZAL_INTERFACE"));
            break;
        case zal::BindResult::Bound: {
            ZalInstance& zal = *Session.instance;
            text::WideString line = ZAL_WIDE(" DLL version ");
            line.append(Call(zal.table->GetVersion, zal));
            Log->Lines->Add(line);
            break;
        }
    }
}

void TIDEForm::RunClick(TObject* /*Sender*/) {
    try {
        const text::WideString script = Text->GetText();
        ZalInstance& zal = Interface();
        Result->SetText(text::View(zal.table->RunText(&zal, script.c_str(), kNoParams, kRunMode)));
        Log->Clear();
        Stacks->Clear();
        const auto list = std::make_unique<TStringList>();
        StrToList(list.get(), Call(zal.table->GetLog, zal), kLineBreak);
        Log->Lines->AddStrings(*list);
        list->Clear();
        const struct {
            const WideChar* heading;
            ZalGetter getter;
        } stacks[] = {
            {ZAL_WIDE("Var stack:"), zal.table->GetVarStack},
            {ZAL_WIDE("Param stack:"), zal.table->GetParamStack},
            {ZAL_WIDE("Object stack:"), zal.table->GetObjectStack},
            {ZAL_WIDE("Function stack:"), zal.table->GetFunctionStack},
        };
        for (const auto& stack : stacks) {
            StrToList(list.get(), Call(stack.getter, zal), kLineBreak);
            Stacks->Lines->Add(stack.heading);
            Stacks->Lines->AddStrings(*list);
            list->Clear();
        }
    } catch (const Exception& error) {
        Log->Lines->Add(error.ToString());
    }
}

void TIDEForm::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
    if (!zal::Close(Session)) {
        Log->Lines->Add(ZAL_WIDE("Ошибка освобождения интерфейса ZAL_INTERFACE"));
    }
}
