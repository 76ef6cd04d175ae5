// The real Qt window on the offscreen platform, bound to the recording double
// (ctest puts it first in LD_LIBRARY_PATH).
#include <gtest/gtest.h>
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/process.h"
#include "workbench/main.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

QWidget* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == "ZAL Demo") return widget;
    }
    return nullptr;
}

class QtWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir.path() / "texts");
        setenv("ZAL_DOUBLE_TEXTS", (dir.path() / "texts").c_str(), 1);
        setenv("ZAL_DOUBLE_RECORD", (dir.path() / "calls").c_str(), 1);
    }

    void TearDown() override {
        if (window && window->isVisible()) window->close();
        application.reset();
        IDEForm = nullptr;
    }

    void Answer(const std::string& operation, const std::string& content) {
        WriteFile(dir.path() / "texts" / (operation + ".txt"), content);
    }

    // Starts as the program does, without entering the message loop.
    void Open() {
        application = std::make_unique<TApplication>(toolkit::NewApp());
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(IDEForm);
        IDEForm->Show();
        window = MainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    template <typename Widget>
    Widget* Find(const char* name) {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    TempDir dir;
    std::unique_ptr<TApplication> application;
    QWidget* window = nullptr;
};

TEST_F(QtWindow, GeometryCaptionsAndLook) {
    Open();
    EXPECT_EQ(window->windowTitle(), "ZAL Demo");
    EXPECT_EQ(window->size(), QSize(868, 532));
    EXPECT_EQ(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
    EXPECT_EQ(QFontInfo(window->font()).pixelSize(), 11);
    EXPECT_EQ(window->font().family(), "Tahoma");  // asked for; the system may substitute

    const struct {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"Text", {8, 8, 511, 322}},  {"Run", {8, 336, 75, 25}},      {"Result", {89, 338, 430, 21}},
        {"Log", {8, 384, 511, 140}}, {"Stacks", {525, 8, 335, 516}},
    };
    for (const auto& c : controls) {
        QWidget* widget = Find<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    }
    for (const char* name : {"Text", "Log", "Stacks"}) {
        auto* memo = Find<QPlainTextEdit>(name);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name;
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << name;
        EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap) << name;
    }
    EXPECT_EQ(Find<QPushButton>("Run")->text(), "Run");
    EXPECT_TRUE(Find<QLineEdit>("Result")->text().isEmpty());
    EXPECT_TRUE(Find<QPlainTextEdit>("Text")->toPlainText().isEmpty());
    EXPECT_EQ(Find<QPlainTextEdit>("Log")->toPlainText(), " DLL version GetVersion");
}

TEST_F(QtWindow, TabMovesThroughTheControlsInOrder) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Find<QWidget>("Text")->setFocus();
    QString order = QApplication::focusWidget()->objectName();
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order += " " + QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, "Text Run Result Log Stacks Text");
}

TEST_F(QtWindow, TypedScriptRunsOnAMouseClick) {
    Answer("RunText", "result \xD0\x97");
    Answer("GetLog", "A\r\n\r\nB\r\n");
    Answer("GetVarStack", "v1\r\nv2\r\n");
    Open();
    auto* script = Find<QPlainTextEdit>("Text");
    QTest::keyClicks(script, "x = 1;");
    QTest::keyClick(script, Qt::Key_Return);
    QTest::keyClicks(script, "x");
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);

    const std::string calls = ReadFile(dir.path() / "calls");
    EXPECT_NE(calls.find("\nRunText(\"x = 1;\\r\\nx\", \"\", 1)\nGetLog()\n"), std::string::npos)
        << calls;
    EXPECT_EQ(Find<QLineEdit>("Result")->text(), QString::fromUtf8("result \xD0\x97"));
    EXPECT_EQ(Find<QPlainTextEdit>("Log")->toPlainText(), "A\n\nB");
    EXPECT_EQ(Find<QPlainTextEdit>("Stacks")->toPlainText(),
              "Var stack:\nv1\nv2\nParam stack:\nGetParamStack\nObject stack:\nGetObjectStack\n"
              "Function stack:\nGetFunctionStack");
}

TEST_F(QtWindow, MemoShowsOneLinePerEntryInOneUpdate) {
    Open();
    TStrings& lines = *IDEForm->Log->Lines;
    auto* log = Find<QPlainTextEdit>("Log");
    IDEForm->Log->Clear();
    lines.Add(u"\n");  // an empty line, not an empty memo
    lines.Add(u"\nB");
    EXPECT_EQ(log->toPlainText(), "\nB");
    EXPECT_EQ(log->document()->blockCount(), 2);

    TStringList list;
    for (const char16_t* entry : {u"A", u"\n", u"\nC\r", u"D\nE"}) list.Add(entry);
    QSignalSpy changes(log->document(), &QTextDocument::contentsChange);
    lines.AddStrings(list);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(log->toPlainText(), "\nB\nA\n\nC\nDE");
    EXPECT_EQ(lines.Count(), 6u);
    EXPECT_EQ(lines[4], u"\nC\r");
}

TEST_F(QtWindow, ExceptionsEscapingAHandlerAreShownAndTheWindowGoesOn) {
    Open();
    QStringList shown;
    auto dismiss = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown << box->windowTitle() + "|" + box->text();
            box->accept();
        });
    };
    IDEForm->Run->OnClick = [](TObject*) { throw std::runtime_error("not ours"); };
    dismiss();
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    IDEForm->Run->OnClick = [](TObject*) { throw Exception(u"ours"); };
    dismiss();
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    EXPECT_EQ(shown, QStringList({"zalbench|", "zalbench|ours"}));

    IDEForm->Run->OnClick = [](TObject* sender) { IDEForm->RunClick(sender); };
    QTest::mouseClick(Find<QPushButton>("Run"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>("Result")->text(), "RunText");
}

TEST_F(QtWindow, ClosingTheWindowReleasesTheBinding) {
    Open();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Session.instance, nullptr);
    EXPECT_EQ(Session.library, nullptr);
    const std::string calls = ReadFile(dir.path() / "calls");
    EXPECT_TRUE(calls.ends_with("FreeZALInterface\n")) << calls;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
