// A small form published the way the clock publishes its command form; it logs what its
// handlers see to stdout, one line each, so the tests in this folder can watch it from outside.
//
//   window-helper [--refuse-close] [--class NAME] [--caption TEXT] [--late-worker MS]
//                 [--button TEXT] [--tick-caption MS]
//
// --late-worker: MS milliseconds after it is ready, a new worker thread presses Temp34 with two
// posts, as the clock's alarm scheduler does, and logs "late worker posted 1" (or 0).
// --button: one more button, last, with this caption; a click logs "click extra".
// --tick-caption: the caption becomes "Tick 1", "Tick 2", ... every MS milliseconds, as a title
// that shows the time does, each logged as "tick N". A click on the button "FindSelf" (there
// only then) stops the ticks and looks the form up by its caption from the GUI thread and from
// a worker thread: "findself gui=1" and "findself worker=1" when they found it.
#include "platform/window_layer/qt/window_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace zp = zentrik::platform;

namespace {

void Log(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString OnGui()
{
    return QThread::currentThread() == qApp->thread() ? "gui=1" : "gui=0";
}

class Form : public QWidget {
public:
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        const bool byMessage = zp::WindowHost::instance().currentMessage() == zp::WM_CLOSE;
        Log(QString("closequery %1 bymessage=%2")
                .arg(refuseClose ? "refuse" : "accept")
                .arg(byMessage ? 1 : 0));
        if (refuseClose) {
            event->ignore();
            return;
        }
        event->accept();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
};

QPushButton* AddButton(QWidget* form, const QString& caption)
{
    auto* button = new QPushButton(caption, form);
    form->layout()->addWidget(button);
    return button;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString className = "TTestForm";
    QString caption = "Helper Form";
    int lateWorkerMs = -1;
    QString extraButton;
    int tickMs = -1;
    Form form;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--refuse-close") == 0)
            form.refuseClose = true;
        else if (std::strcmp(argv[i], "--class") == 0 && i + 1 < argc)
            className = argv[++i];
        else if (std::strcmp(argv[i], "--caption") == 0 && i + 1 < argc)
            caption = QString::fromUtf8(argv[++i]);
        else if (std::strcmp(argv[i], "--late-worker") == 0 && i + 1 < argc)
            lateWorkerMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--button") == 0 && i + 1 < argc)
            extraButton = QString::fromUtf8(argv[++i]);
        else if (std::strcmp(argv[i], "--tick-caption") == 0 && i + 1 < argc)
            tickMs = std::atoi(argv[++i]);
    }
    form.setWindowTitle(caption);
    new QVBoxLayout(&form);

    QObject::connect(AddButton(&form, "Count"), &QPushButton::clicked,
                     [] { Log("click Count " + OnGui()); });
    QObject::connect(AddButton(&form, "Sleepy"), &QPushButton::clicked, [] {
        Log("click Sleepy start");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Log("click Sleepy done");
    });
    QObject::connect(AddButton(&form, "Hang"), &QPushButton::clicked, [] {
        Log("click Hang start");
        std::this_thread::sleep_for(std::chrono::seconds(30));
    });
    auto* temp34 = AddButton(&form, "Temp34");
    QObject::connect(temp34, &QPushButton::clicked, [] { Log("click Temp34 " + OnGui()); });
    QObject::connect(AddButton(&form, "Worker"), &QPushButton::clicked, [temp34] {
        const zp::HWND target = zp::WindowHost::instance().handleOf(temp34);
        std::thread([target] {
            const bool down = zp::PostMessage(target, zp::WM_LBUTTONDOWN);
            const bool up = zp::PostMessage(target, zp::WM_LBUTTONUP);
            Log(QString("worker posted %1").arg(down && up ? 1 : 0));
        }).detach();
    });
    auto* count = form.findChild<QPushButton*>();
    QObject::connect(AddButton(&form, "SelfSend"), &QPushButton::clicked, [count] {
        const zp::HWND target = zp::WindowHost::instance().handleOf(count);
        const bool down = zp::SendMessage(target, zp::WM_LBUTTONDOWN).has_value();
        const bool up = zp::SendMessage(target, zp::WM_LBUTTONUP).has_value();
        Log(QString("selfsend %1").arg(down && up ? 1 : 0));
    });
    auto* rename = AddButton(&form, "Rename");
    QObject::connect(rename, &QPushButton::clicked, [rename] { rename->setText("Renamed"); });
    QObject::connect(AddButton(&form, "Crash"), &QPushButton::clicked, [] { ::_exit(3); });
    QObject::connect(AddButton(&form, "Report"), &QPushButton::clicked, [] {
        Log(QString("dropped %1").arg(zp::WindowHost::instance().droppedFrames()));
    });

    for (const char* name : {"Check One", "Check Two"}) {
        auto* box = new QCheckBox(name, &form);
        form.layout()->addWidget(box);
        QObject::connect(box, &QCheckBox::toggled, [name](bool on) {
            Log(QString("toggled %1 %2").arg(name).arg(on ? 1 : 0));
        });
    }
    auto* edit = new QLineEdit("185", &form);
    form.layout()->addWidget(edit);
    QObject::connect(edit, &QLineEdit::textChanged,
                     [](const QString& text) { Log("text " + text + " " + OnGui()); });

    form.show();
    QObject::connect(AddButton(&form, "Drop"), &QPushButton::clicked, [edit] { delete edit; });
    QObject::connect(AddButton(&form, "Grow"), &QPushButton::clicked, [&form] {
        auto* box = new QCheckBox("Grown", &form);
        form.layout()->addWidget(box);
        QObject::connect(box, &QCheckBox::toggled,
                         [](bool on) { Log(QString("toggled Grown %1").arg(on ? 1 : 0)); });
    });
    if (!extraButton.isEmpty())
        QObject::connect(AddButton(&form, extraButton), &QPushButton::clicked,
                         [] { Log("click extra"); });
    QTimer ticks;
    if (tickMs > 0) {
        ticks.setInterval(tickMs);
        QObject::connect(&ticks, &QTimer::timeout, [&form, n = 0]() mutable {
            form.setWindowTitle(QString("Tick %1").arg(++n));
            Log(QString("tick %1").arg(n));
        });
        QObject::connect(
            AddButton(&form, "FindSelf"), &QPushButton::clicked, [&form, &ticks, className] {
                ticks.stop();
                const std::string title = form.windowTitle().toStdString();
                const std::string name = className.toStdString();
                const zp::HWND self = zp::WindowHost::instance().handleOf(&form);
                Log(QString("findself gui=%1").arg(zp::FindWindow(name, title) == self ? 1 : 0));
                // The GUI thread goes on serving while the worker asks it.
                std::thread([name, title, self] {
                    Log(QString("findself worker=%1")
                            .arg(zp::FindWindow(name, title) == self ? 1 : 0));
                }).detach();
            });
    }

    const zp::HWND handle = zp::WindowHost::instance().publish(&form, className);
    if (!handle) {
        Log("publish failed");
        return 1;
    }
    Log(QString("ready %1").arg(::getpid()));
    if (tickMs > 0)
        ticks.start();
    if (lateWorkerMs >= 0) {
        const zp::HWND target = zp::WindowHost::instance().handleOf(temp34);
        QTimer::singleShot(lateWorkerMs, [target] {
            std::thread([target] {
                const bool down = zp::PostMessage(target, zp::WM_LBUTTONDOWN);
                const bool up = zp::PostMessage(target, zp::WM_LBUTTONUP);
                Log(QString("late worker posted %1").arg(down && up ? 1 : 0));
            }).detach();
        });
    }
    const int result = app.exec();
    Log("exit");
    return result;
}
