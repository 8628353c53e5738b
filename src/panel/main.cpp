// Dialdeck, the control panel: one instance per session; a second start brings the first to the
// front and ends. The main form TWinT1 and its application window are published through the
// window layer, so other programs (and a second start) find them by class and caption.
#include "panel/core/clock_remote.h"
#include "panel/core/panel_log.h"
#include "panel/core/title_clock.h"
#include "panel/desktop/dialogs.h"
#include "panel/desktop/gui_wait.h"
#include "panel/desktop/power_events.h"
#include "panel/form/main_form.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/session/atoms.h"
#include "platform/window_layer/qt/window_host.h"
#include "platform/window_layer/windows.h"
#include "platform/x11/desktop.h"
#include "settings/session_names.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

int main(int argc, char** argv)
{
    using namespace zentrik;
    namespace p = zentrik::platform;

    log::InstallLogPrefix("Dialdeck");
    const p::Atom instance = p::GlobalAddAtomIfAbsent(settings::session_names::kPanelAtom);
    if (instance == 0) {
        if (p::GlobalFindAtom(settings::session_names::kPanelAtom) == 0) {
            qCCritical(log::panel, "the session's runtime folder cannot be used");
            return 1;
        }
        // Another panel runs: bring it forward (it is found once its title clock has named its
        // application window) and end without a window of our own.
        if (const p::HWND running =
                p::FindWindow(panel::TWinT1::kApplicationClassName, panel::kRunningTitle))
            p::SetForegroundWindow(running);
        return 0;
    }

    int exitCode = 0;
    {
        x11::PlatformArguments arguments(argc, argv);
        QApplication app(arguments.argc(), arguments.argv());
        QApplication::setApplicationName(QStringLiteral("Dialdeck"));
        // One style everywhere, so the layout's pixel places hold; the colours stay the
        // desktop theme's.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

        p::SystemLauncher launcher;
        p::SystemTimeSource timeSource;
        panel::GuiSleeper sleeper;
        panel::GuiToneSink tones;
        panel::WindowLayerRemote remote;
        panel::MessageBoxes dialogs(nullptr);

        panel::PanelServices services;
        services.ProgramFolder = p::ProgramFolder();
        services.SettingsFolder = p::SettingsFolder();
        services.Launcher = &launcher;
        services.Time = &timeSource;
        services.Sleeper = &sleeper;
        services.Tones = &tones;
        services.Remote = &remote;
        services.Dialogs = &dialogs;
        services.Formats = p::LocaleFormats::FromSystem();
        // The user's time format as the desktop gives it (the locale's long time picture).
        services.STimeFormat = services.Formats.WindowsLongTimePattern();

        panel::TWinT1 form(services);
        p::WindowHost& host = p::WindowHost::instance();
        host.publish(&form, QString::fromLatin1(panel::TWinT1::kClassName));
        host.publish(form.applicationWindow(),
                     QString::fromLatin1(panel::TWinT1::kApplicationClassName));

        panel::PowerEvents power;
        QObject::connect(&power, &panel::PowerEvents::powerEvent, &form, [&form] {
            panel::RunOutsideWaits(&form, [&form] { form.PowerBroadcast(); });
        });

        form.show();
        // After the first paint: the bus is not needed to show the window.
        QTimer::singleShot(0, &power, [&power] { power.Start(); });

        exitCode = app.exec();

        // The message loop has ended: the instance atom goes first, then the windows, whose
        // destruction runs the exit store.
        p::GlobalDeleteAtom(instance);
        form.FormDestroy();
    }
    return exitCode;
}
