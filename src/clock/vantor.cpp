// Vantor, the clock: one instance per session, a one-pixel command form that other programs
// drive, the face, and two workers started at the first activation: the face driver, which
// runs in the face's tick on the GUI thread, and the alarm scheduler on a thread of its own.
#include "clock/alarm_scheduler.h"
#include "clock/clock_controller.h"
#include "clock/clock_log.h"
#include "clock/command_window.h"
#include "clock/face_driver.h"
#include "clock/face_window.h"
#include "clock/lean_process.h"
#include "clock/primary_screen.h"
#include "clock/resume_watch.h"
#include "clock/zone_watch.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/session/atoms.h"
#include "platform/window_layer/qt/window_host.h"
#include "platform/window_layer/windows.h"
#include "platform/x11/desktop.h"
#include "settings/command_form.h"
#include "settings/program_files.h"
#include "settings/session_names.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>

int main(int argc, char** argv)
{
    using namespace zentrik;
    namespace p = zentrik::platform;

    log::InstallLogPrefix("Vantor");
    // A second clock ends here, before anything is read, written or shown.
    const p::Atom instance = p::GlobalAddAtomIfAbsent(settings::session_names::kClockAtom);
    if (instance == 0) {
        if (p::GlobalFindAtom(settings::session_names::kClockAtom) != 0)
            return 0;
        qCCritical(log::clock, "cannot mark this clock as the session's instance (reason above)");
        return 1;
    }

    int exitCode = 0;
    clock::UseLeanMemory();
    {
        std::optional<clock::LeanEventLoop> leanLoop(std::in_place);
        x11::PlatformArguments arguments(argc, argv);
        QApplication app(arguments.argc(), arguments.argv());
        leanLoop.reset();
        QApplication::setApplicationName(QStringLiteral("Vantor"));
        // The clock ends through its command form only, never because a window was closed.
        QApplication::setQuitOnLastWindowClosed(false);

        const std::filesystem::path programFolder = p::ProgramFolder();
        p::ForceDirectories(p::SettingsFolder());

        // The scheduler reloads the settings from its own thread; it must not ask the screen.
        const clock::PrimaryScreenWidth screenWidth;

        clock::ClockState state;
        p::SystemLauncher launcher;
        p::SystemSleeper sleeper;
        clock::WatchedTimeSource timeSource;
        const p::LocaleFormats formats = p::LocaleFormats::FromSystem();
        clock::ProfileSettingsStore store(settings::program_files::SettingsFile(), programFolder,
                                          [&screenWidth] { return screenWidth.Width(); });

        clock::TMainClkXP form(state);
        p::WindowHost::instance().publish(&form,
                                          QLatin1String(settings::command_form::kClassName.data(),
                                                        settings::command_form::kClassName.size()));
        const p::HWND temp34 = p::WindowHost::instance().handleOf(form.temp34());

        settings::ClockLoad first = store.LoadSettings();
        state.Replace(first.Settings);
        form.SetCheckStates(first.ShowSeconds, first.ShowDate);

        clock::TClkOsn1 face(state, first.Settings);
        p::WindowHost::instance().publish(&face, clock::TClkOsn1::kClassName);
        clock::PlayerFace facePlayer(face.player());

        std::unique_ptr<clock::TMyThread> driver;
        std::unique_ptr<clock::TMyThreadA> scheduler;
        clock::ClockController* controllerPtr = nullptr;

        clock::ClockController controller(
            {state, store, face, form, launcher, sleeper, programFolder, [&] {
                 // The driver turns the hands on the GUI thread, in the face's tick, right before
                 // the paint that shows them: one wake-up a second for both.
                 driver = std::make_unique<clock::TMyThread>(state, facePlayer, timeSource, sleeper,
                                                             formats);
                 face.setOnSecond([&driver](p::WaitEnd why) { driver->Tick(why); });
                 scheduler = std::make_unique<clock::TMyThreadA>(
                     state, launcher, timeSource, sleeper, formats, programFolder,
                     clock::TMyThreadA::Hooks{[temp34] {
                                                  p::PostMessage(temp34, p::WM_LBUTTONDOWN);
                                                  p::PostMessage(temp34, p::WM_LBUTTONUP);
                                              },
                                              [&controllerPtr] { controllerPtr->LoadSettings(); }});
                 scheduler->Start();
             }});
        controllerPtr = &controller;

        form.setController(&controller);
        form.setOnClosed([] { QCoreApplication::exit(0); });
        face.setOnCommand([&controller](const movie::FSCommand& c) {
            controller.Flash1FSCommand(c.Command, c.Args);
        });
        face.setOnClose([&form] { form.CloseForm(); });

        // First show: the form in its corner, the face in top-screen mode. On X11 a one-pixel
        // window that takes no focus is never reliably "activated", so the activation work
        // (skin loading, the workers, the alpha) runs right after the first show, and again
        // whenever "Set TopScreen" brings the form forward.
        form.show();
        face.FirstShow();
        form.raise();
        QTimer::singleShot(0, &form, [&controller] { controller.FormActivate(); });

        // After the start, where it costs the first paint nothing.
        clock::ResumeWatch resume;
        QObject::connect(&resume, &clock::ResumeWatch::resumed, [&timeSource, &state] {
            timeSource.LookAgain();
            state.WakeWorkers();
        });
        QTimer::singleShot(0, &resume, [&resume] { resume.Start(); });
        // A new zone moves the wall time the workers wait for: they look at once, a new day
        // there re-reads the settings then and not at the next minute.
        QObject::connect(&timeSource, &clock::WatchedTimeSource::zoneChanged,
                         [&state] { state.WakeWorkers(); });

        exitCode = app.exec();

        // Both workers have set their stopped flags in the close query.
        if (scheduler)
            scheduler->Join();
    }
    p::GlobalDeleteAtom(instance);
    return exitCode;
}
