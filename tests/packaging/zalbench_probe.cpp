// Loaded into an installed zalbench by LD_PRELOAD, on the offscreen platform:
// once the window "ZAL Demo" is shown, it writes what the window shows into
// the file named by ZAL_PROBE_OUT, types the script of ZAL_PROBE_SCRIPT into
// the script, clicks Run, writes the result, and closes the program, answering
// the question about the unsaved script with Don't Save. Lines written:
//   icon: <the window icon's sizes, e.g. 16 22 24 32 48 64 128 256>
//   log: <the log after start-up>
//   result: <the result after the run>
//   question: <the question closing the window asked>
// A window that does not come within 30 seconds gives "no window", one that
// is still open by then "still open", and the probe then ends the program's
// event loop.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

bool probed = false;

QWidget* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == QStringLiteral("ZAL Demo"))
            return widget;
    }
    return nullptr;
}

void Report(const QString& text) {
    QFile out(qEnvironmentVariable("ZAL_PROBE_OUT"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Append)) out.write(text.toUtf8());
}

QString ReadScript() {
    QFile file(qEnvironmentVariable("ZAL_PROBE_SCRIPT"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Reports the question over the window once it is asked and clicks its
// Don't Save ("Do&n't Save").
void AnswerQuestion() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            poll->stop();
            Report(QStringLiteral("question: %1\n").arg(box->text()));
            for (QAbstractButton* button : box->buttons()) {
                // The caption without its access key's mark.
                if (QString(button->text()).remove(u'&') == QStringLiteral("Don't Save"))
                    button->click();
            }
            return;
        }
    });
    poll->start(20);
}

void Probe(QWidget* window) {
    probed = true;
    QString icon;
    for (const QSize& size : window->windowIcon().availableSizes())
        icon += QStringLiteral(" %1").arg(size.width());
    Report(QStringLiteral("icon:%1\n").arg(icon));
    // The memos are found by name and read through their text property.
    auto* log = window->findChild<QWidget*>(QStringLiteral("Log"));
    auto* text = window->findChild<QWidget*>(QStringLiteral("Text"));
    auto* run = window->findChild<QPushButton*>(QStringLiteral("Run"));
    auto* result = window->findChild<QLineEdit*>(QStringLiteral("Result"));
    if (!log || !text || !run || !result) {
        Report(QStringLiteral("controls missing\n"));
    } else {
        Report(QStringLiteral("log: %1\n").arg(log->property("plainText").toString()));
        text->setProperty("plainText", ReadScript());
        run->click();
        Report(QStringLiteral("result: %1\n").arg(result->text()));
    }
    AnswerQuestion();
    if (window->close()) QCoreApplication::quit();
}

void Start() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll] {
        if (QWidget* window = MainWindow()) {
            poll->stop();
            Probe(window);
        }
    });
    poll->start(20);
    QTimer::singleShot(30000, QCoreApplication::instance(), [] {
        Report(probed ? QStringLiteral("still open\n") : QStringLiteral("no window\n"));
        QCoreApplication::exit(3);
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
