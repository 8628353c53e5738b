// Notelet: started by the clock with the switch of the alarm that fired ("-a" .. "-d"); shows
// that alarm's message until the user dismisses it, and offers to snooze it. When the alarm's
// program or document could not be started the clock says so after the switch, and the note
// names the command. An alarm whose minute passed unseen comes with "--missed" and its stored
// time: the note says when it was due, shows even without a message, and never chimes. The
// message is read from the settings file, never taken from the command line. Bad input ends
// quietly.
#include "companions/companion_log.h"
#include "companions/notelet/desktop_notification.h"
#include "companions/notelet/note_session.h"
#include "companions/notelet/note_window.h"
#include "companions/notelet/slot_message.h"
#include "companions/notelet/snooze_wake.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/process/process.h"
#include "platform/time/datetime.h"
#include "platform/window_layer/qt/window_host.h"
#include "platform/window_layer/windows.h"
#include "platform/x11/desktop.h"
#include "settings/program_files.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zentrik;
namespace p = zentrik::platform;

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

// Notes of other Notelets that are open now, so this one does not cover them.
int OpenNotes()
{
    int count = 0;
    for (const p::WindowInfo& w : p::EnumWindows())
        if (w.ClassName == companions::NoteWindow::kClassName)
            ++count;
    return count;
}

struct When {
    QString time;
    QString date;
};

When Now()
{
    static const p::LocaleFormats formats = p::LocaleFormats::FromSystem();
    const p::LocalDateTime now = p::LocalDateTime::Now();
    return {QString::fromStdString(p::FormatDateTime(formats.ShortTimeFormat, now, formats)),
            QString::fromStdString(p::FormatDateTime(formats.LongDateFormat, now, formats))};
}

} // namespace

int main(int argc, char** argv)
{
    log::InstallLogPrefix("Notelet");

    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const companions::NoteRequest request = companions::RequestOfArguments(arguments);
    const settings::AlarmSlotKeys* slot = request.Slot;
    if (slot == nullptr) {
        qCWarning(log::companion,
                  "expects one of -a, -b, -c or -d, then perhaps %s or %s and a time such as "
                  "07:00; nothing to show",
                  settings::kNoteletNotStartedSwitch.data(), settings::kNoteletMissedSwitch.data());
        return 2;
    }

    const std::filesystem::path programFolder = p::ProgramFolder();
    const settings::Environment env{programFolder, 0};
    const companions::SlotMessage note = companions::ReadSlotMessage(
        *slot, p::IniFile(settings::program_files::SettingsFile()), env);
    const bool missedAlarm = !request.MissedAt.empty();
    if (note.Message.empty() && !missedAlarm)
        return 0;

    const QString message = QString::fromStdString(note.Message);
    const QString missed =
        missedAlarm ? QObject::tr("Missed: %1").arg(QString::fromStdString(request.MissedAt))
                    : QString();
    // The alarm's program or document did not start: the user learns it here, where they look.
    // A command of any length would make a note of any height: a long one is cut short.
    constexpr qsizetype kShownCommand = 200;
    QString command = QString::fromStdString(note.Command);
    if (command.size() > kShownCommand)
        command = command.left(kShownCommand) + QChar(0x2026);
    const QString notStarted = request.CommandNotStarted && !command.isEmpty()
                                   ? QObject::tr("Could not start: %1").arg(command)
                                   : QString();
    QStringList lines;
    for (const QString& line : {missed, message, notStarted})
        if (!line.isEmpty())
            lines.append(line);
    const QString body = lines.join(QLatin1Char('\n'));
    const std::filesystem::path icon = programFolder / "zentrik.svg";
    const QString iconPath =
        std::filesystem::is_regular_file(icon) ? QString::fromStdString(icon.string()) : QString();

    if (!HasDisplay()) {
        // Without a screen the desktop's notification centre is the only place left.
        QCoreApplication app(argc, argv);
        companions::DesktopNotification notification;
        if (!notification.available()) {
            qCWarning(log::companion, "no display and no notification service: alarm %s not shown",
                      note.SlotName.data());
            return 1;
        }
        notification.show(QObject::tr("Alarm %1").arg(Now().time), body, iconPath);
        QTimer::singleShot(2000, &app, &QCoreApplication::quit);
        return app.exec();
    }

    x11::PlatformArguments platformArguments(argc, argv);
    QApplication app(platformArguments.argc(), platformArguments.argv());
    QApplication::setApplicationName(QStringLiteral("Notelet"));
    QApplication::setQuitOnLastWindowClosed(false);

    const int stack = OpenNotes();
    companions::NoteWindow window(message, iconPath);
    if (missedAlarm) {
        window.setMissed(missed);
        // Something to find the note by and to read in the task bar.
        if (message.isEmpty())
            window.setWindowTitle(missed);
    }
    if (!notStarted.isEmpty())
        window.setNotStarted(notStarted);
    companions::DesktopNotification notification;
    const When first = Now();
    bool snoozedOnce = false;
    p::SystemLauncher launcher;

    companions::NoteSession::Actions actions;
    actions.Show = [&] {
        const When when = Now();
        window.setWhen(when.time, when.date);
        if (snoozedOnce)
            window.setSnoozedSince(first.time);
        window.show();
        window.raise();
        window.activateWindow();
        notification.show(QObject::tr("Alarm %1").arg(when.time), body, iconPath);
    };
    actions.Hide = [&] {
        window.hide();
        notification.close();
    };
    actions.Chime = [&] {
        // As the clock starts it: by name, from the program folder.
        launcher.ShellExecute(
            "open", settings::program_files::WindowsName(settings::program_files::kChimer), "",
            programFolder, p::SW_HIDE);
    };
    actions.Finish = [&] { QTimer::singleShot(0, &app, &QCoreApplication::quit); };
    // The note of a missed alarm makes no sound, not even when a snooze ends.
    companions::NoteSession session(std::move(actions), note.Beep && !missedAlarm);
    companions::SnoozeWake wake([&] { session.Tick(companions::NoteSession::Clock::now()); });

    auto snooze = [&](int minutes) {
        if (!session.Snooze(minutes, companions::NoteSession::Clock::now()))
            return;
        snoozedOnce = true;
        wake.WakeAt(session.SnoozedUntil());
    };
    QObject::connect(&window, &companions::NoteWindow::dismissClicked, &app,
                     [&] { session.Dismiss(); });
    QObject::connect(&window, &companions::NoteWindow::snoozeClicked, &app, snooze);
    QObject::connect(&notification, &companions::DesktopNotification::dismissRequested, &app,
                     [&] { session.Dismiss(); });
    QObject::connect(&notification, &companions::DesktopNotification::snoozeRequested, &app,
                     snooze);
    QObject::connect(&notification, &companions::DesktopNotification::activated, &app, [&] {
        window.raise();
        window.activateWindow();
    });

    window.setWhen(first.time, first.date);
    window.placeOnScreen(stack);
    // Found by class "Notelet" and its message; its buttons can be pressed from outside.
    p::WindowHost::instance().publish(&window,
                                      QString::fromLatin1(companions::NoteWindow::kClassName));
    session.Start();
    return app.exec();
}
