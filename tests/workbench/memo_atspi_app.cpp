// The program the AT-SPI test reads through the accessibility bus: for each
// text in the file given (texts apart by U+001E), a QPlainTextEdit named
// "qt N", the memo named "memo N" and a read-only memo named "log N", each
// holding the text with the caret at its start, in one window; it runs until
// it is ended.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "workbench/qt/memo_widget.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: workbench_memo_atspi_app TEXTS\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "workbench_memo_atspi_app: cannot read %s\n", argv[1]);
        return 2;
    }
    const QStringList texts = QString::fromUtf8(file.readAll()).split(QChar(0x1E));
    QWidget window;
    window.setWindowTitle("memo atspi");
    auto* layout = new QVBoxLayout(&window);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto* qt = new QPlainTextEdit;
        qt->setLineWrapMode(QPlainTextEdit::NoWrap);
        qt->setPlainText(texts[i]);
        qt->setAccessibleName(QString("qt %1").arg(i));
        auto* memo = new memo::MemoWidget;
        memo->SetPlainText(texts[i]);
        memo->setAccessibleName(QString("memo %1").arg(i));
        auto* log = new memo::MemoWidget;
        log->SetPlainText(texts[i]);
        log->SetReadOnly(true);
        log->setAccessibleName(QString("log %1").arg(i));
        for (QWidget* editor :
             {static_cast<QWidget*>(qt), static_cast<QWidget*>(memo), static_cast<QWidget*>(log)}) {
            editor->setMinimumHeight(60);
            layout->addWidget(editor);
        }
    }
    window.resize(500, 220 * static_cast<int>(texts.size()));
    window.show();
    printf("ready\n");
    fflush(stdout);
    return app.exec();
}
