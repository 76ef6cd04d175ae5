// The form's tests (form_test.h). Binding failures: each way the interpreter library fails to bind,
// as Log and a click say it.
#include "tests/workbench/form_test.h"

using namespace form_test;

namespace {

// --- binding failures ---------------------------------------------------------

// The window opens with the single Log line, and a click adds one line.
void ExpectFailedBinding(Workbench& test, fake::Window* window, const std::string& line) {
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), Lines{line});
    test.Type(u"script");
    window->memos.at("Log")->beforeAppend = nullptr;
    window->Click("Run");
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), (Lines{line, kUnbound}));
    EXPECT_TRUE(IDEForm->Result->GetText().empty());
    EXPECT_EQ(IDEForm->Stacks->Lines->Count(), 0u);
    window->saveAnswers.push_back(toolkit::SaveAnswer::DontSave);
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), (Lines{line, kUnbound}));
    EXPECT_EQ(Session.library, nullptr);
}

using NoLibrary = Workbench;
TEST_F(NoLibrary, DllError) {
    Open();
    ExpectFailedBinding(*this, window, "DLL error!");
}

TEST_F(NoLibrary, AboutSaysWhyThereIsNoInterpreter) {
    Open();
    EXPECT_TRUE(window->Choose("Help", "About zalbench"));
    EXPECT_EQ(window->messages.back(),
              "About zalbench|zalbench " ZALBENCH_VERSION "\n\nZAL.dll: DLL error!");
}

using NotALibrary = Workbench;
TEST_F(NotALibrary, DllError) {
    Open();
    ExpectFailedBinding(*this, window, "DLL error!");
}

using NoGetDouble = Workbench;
TEST_F(NoGetDouble, GetZalMissing) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации GetZAL");
    EXPECT_EQ(Calls(), Lines{});
}

using NoFreeDouble = Workbench;
TEST_F(NoFreeDouble, FreeZalMissingAndGetZalInterfaceNotCalled) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации FreeZAL");
    EXPECT_EQ(Calls(), Lines{});
}

using GetFailsDouble = Workbench;
TEST_F(GetFailsDouble, InterfaceFailed) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации интерфейса ZAL_INTERFACE");
    EXPECT_EQ(Calls(), Lines{"GetZALInterface"});
}

// A library that reports success but hands back no interface, or one without
// its table: the interface failure, and nothing to release at close.
using NoInterfaceDouble = Workbench;
TEST_F(NoInterfaceDouble, InterfaceFailed) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации интерфейса ZAL_INTERFACE");
    EXPECT_EQ(Calls(), Lines{"GetZALInterface"});
}

using NullTableDouble = Workbench;
TEST_F(NullTableDouble, InterfaceFailed) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации интерфейса ZAL_INTERFACE");
    EXPECT_EQ(Calls(), Lines{"GetZALInterface"});
}

using FreeFailsDouble = Workbench;
TEST_F(FreeFailsDouble, AReleaseFailureIsLoggedAsTheWindowCloses) {
    Open();
    Click();
    const Lines before = Utf8(*IDEForm->Log->Lines);
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    Lines after = before;
    after.push_back("Ошибка освобождения интерфейса ZAL_INTERFACE");
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), after);
    EXPECT_EQ(Session.instance, nullptr);
    EXPECT_EQ(Session.library, nullptr);
}

// --- texts the interpreter may return ----------------------------------------------

// Null and empty texts alike: an empty version, result and log, bare headings.
void ExpectEmptyTexts(Workbench& test, fake::Window* window) {
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), Lines{" DLL version "});
    test.Type(u"x");
    window->Click("Run");
    EXPECT_TRUE(IDEForm->Result->GetText().empty());
    EXPECT_EQ(IDEForm->Log->Lines->Count(), 0u);
    EXPECT_EQ(Utf8(*IDEForm->Stacks->Lines),
              (Lines{"Var stack:", "Param stack:", "Object stack:", "Function stack:"}));
}

using NullTextsDouble = Workbench;
TEST_F(NullTextsDouble, NullTextsAreEmpty) {
    Open();
    ExpectEmptyTexts(*this, window);
}

using EmptyTextsDouble = Workbench;
TEST_F(EmptyTextsDouble, EmptyTexts) {
    Open();
    ExpectEmptyTexts(*this, window);
}

using ForeignTextsDouble = Workbench;
TEST_F(ForeignTextsDouble, TextsAreCopiedUnchanged) {
    Open();
    const text::WideString foreign =
        u"Zal \u0417\u0430\u043b \u00f1 \u4e2d\u6587 \U0001F600 \xD800!";
    EXPECT_EQ((*IDEForm->Log->Lines)[0], u" DLL version " + foreign);
    Click();
    EXPECT_EQ(IDEForm->Result->GetText(), foreign);
    EXPECT_EQ((*IDEForm->Log->Lines)[0], foreign);
    EXPECT_EQ((*IDEForm->Stacks->Lines)[7], foreign);
}

// --- the framework, no library needed ---------------------------------------------

TEST(Framework, HandlersAreGuarded) {
    std::vector<fake::Error> errors;
    TApplication application(std::make_unique<fake::App>(&errors));
    application.Guard([] { throw Exception(u"\u0417 failed"); })();
    application.Guard([] { throw 42; })();
    application.Guard([] {})();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "\xD0\x97 failed");
    EXPECT_EQ(errors[1].message, "");
    EXPECT_EQ(errors[1].title, "zalbench");
}

class PlainForm : public TForm {
public:
    explicit PlainForm(TApplication* owner) : TForm(owner, {}) {}
};

TEST(Framework, CloseActionDecides) {
    std::vector<fake::Error> errors;
    TApplication application(std::make_unique<fake::App>(&errors));
    PlainForm* form = nullptr;
    application.CreateForm(form);
    auto* window = static_cast<fake::App&>(application.Toolkit()).windows.at(0);
    const struct {
        TCloseAction action;
        bool fails, closes;
    } cases[] = {
        {TCloseAction::caHide, false, true},
        {TCloseAction::caFree, false, true},
        {TCloseAction::caNone, false, false},
        {TCloseAction::caHide, true, false},
    };
    for (const auto& c : cases) {
        form->OnClose = [&](TObject* sender, TCloseAction& action) {
            EXPECT_EQ(sender, form);
            EXPECT_EQ(action, TCloseAction::caHide);
            if (c.fails) throw Exception(u"no");
            action = c.action;
        };
        form->Close();
        EXPECT_EQ(window->closed, c.closes);
    }
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
