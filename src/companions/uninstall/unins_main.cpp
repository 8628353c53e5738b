// The uninstaller, Uninstall/unins000 in the program folder (unins001 is the same program).
// It asks before it deletes anything. A Debian package installation is removed by the package
// manager: it says how and offers to do it. A folder installation (a copied program folder, or
// `cmake --install` under a prefix) is removed here, file by file: what the installation put
// there, and files someone added only when asked. Either way the autorun entry of this
// installation goes, and the user's settings stay unless the user asks otherwise.
#include "companions/companion_log.h"
#include "companions/uninstall/uninstall_dialog.h"
#include "companions/uninstall/uninstall_plan.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/posix/posix.h"
#include "platform/process/process.h"
#include "platform/window_layer/qt/window_host.h"
#include "platform/window_layer/windows.h"
#include "settings/autorun_entry.h"
#include "settings/command_form.h"
#include "settings/program_files.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using namespace zentrik;
namespace p = zentrik::platform;

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Shows a message box published as "UninstallDone", so a script can acknowledge it.
void Tell(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QObject::tr("Uninstall Zentrik"), text, QMessageBox::Ok);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    p::WindowHost::instance().publish(&box, QStringLiteral("UninstallDone"));
    box.exec();
}

// A system tool on PATH, never one from the current folder (see platform::FindProgram); empty
// when there is none.
QString SystemTool(std::string_view name)
{
    const fs::path program = p::FindProgram(name);
    return program.empty() ? QString() : Q(program);
}

// The Debian package that installed `file`; empty for a folder installation.
QString OwningPackage(const fs::path& file)
{
    const QString dpkgQuery = SystemTool("dpkg-query");
    if (dpkgQuery.isEmpty())
        return {};
    QProcess query;
    query.start(dpkgQuery, {QStringLiteral("-S"), Q(file)});
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit
        || query.exitCode() != 0)
        return {};
    // "zentrik: /usr/lib/zentrik/Vantor"
    const QString line = QString::fromUtf8(query.readAllStandardOutput()).section('\n', 0, 0);
    const QString package = line.section(QStringLiteral(": "), 0, 0).section(':', 0, 0);
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9][a-z0-9+.-]+$"));
    return valid.match(package).hasMatch() ? package : QString();
}

// A running clock of this installation is asked to close (it saves its place), and ended if
// it does not.
void CloseClock(const fs::path& programFolder)
{
    namespace form = settings::command_form;
    const p::HWND clock = p::FindWindow(form::kClassName, form::kCaption);
    const pid_t pid = clock ? p::GetWindowThreadProcessId(clock) : 0;
    if (pid <= 0)
        return;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || exe.parent_path() != programFolder)
        return;
    p::SendMessage(clock, p::WM_CLOSE);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (fs::exists("/proc/" + std::to_string(pid), ec)
           && std::chrono::steady_clock::now() < until)
        QThread::msleep(50);
    if (fs::exists("/proc/" + std::to_string(pid), ec))
        p::TerminateProcess(pid, 4);
}

// Removes the autorun entry when it starts this installation's clock or one that is gone.
QString RemoveAutorun(const fs::path& programFolder)
{
    const std::optional<fs::path> found = settings::AutorunEntryPath();
    if (!found)
        return {};
    const fs::path& entry = *found;
    switch (settings::JudgeAutorunEntry(entry, programFolder)) {
    case settings::AutorunVerdict::Ours:
    case settings::AutorunVerdict::Stale: {
        // The name itself goes, never what a link swapped in since it was judged leads to; a
        // folder swapped in stays.
        if (const std::error_code ec = p::posix::Unlink(entry))
            return QObject::tr("The autorun entry %1 could not be removed: %2")
                .arg(Q(entry), QString::fromStdString(ec.message()));
        return {};
    }
    case settings::AutorunVerdict::Foreign:
        return QObject::tr("The autorun entry %1 starts another installation and was kept.")
            .arg(Q(entry));
    case settings::AutorunVerdict::Unreadable:
        return QObject::tr("The autorun entry %1 was not recognised and was kept.").arg(Q(entry));
    case settings::AutorunVerdict::Absent: break;
    }
    return {};
}

QString RemoveSettings()
{
    std::error_code ec;
    const fs::path folder = p::SettingsFolder();
    fs::remove_all(folder, ec);
    if (ec)
        return QObject::tr("The settings in %1 could not be deleted: %2")
            .arg(Q(folder), QString::fromStdString(ec.message()));
    return {};
}

// Runs the package manager's removal, asking for the administrator's password through the
// desktop (pkexec) or a terminal (sudo). True when it ran and ended well.
bool RemovePackage(const QString& package)
{
    QString program;
    QStringList arguments;
    const QString aptGet = SystemTool("apt-get");
    if (aptGet.isEmpty())
        return false;
    if (platform::posix::EffectiveUser() == 0) {
        program = aptGet;
        arguments = {QStringLiteral("remove"), QStringLiteral("--yes"), package};
    } else if (const QString pkexec = SystemTool("pkexec"); !pkexec.isEmpty()) {
        program = pkexec;
        arguments = {aptGet, QStringLiteral("remove"), QStringLiteral("--yes"), package};
    } else if (const QString terminal = SystemTool("x-terminal-emulator"),
               sudo = SystemTool("sudo");
               !terminal.isEmpty() && !sudo.isEmpty()) {
        // sudo by its full path: the terminal would look it up on PATH in its own way.
        program = terminal;
        arguments = {QStringLiteral("-e"), sudo, aptGet, QStringLiteral("remove"), package};
    } else {
        return false;
    }
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString Joined(const QStringList& notes)
{
    QStringList kept;
    for (const QString& n : notes)
        if (!n.isEmpty())
            kept << n;
    return kept.isEmpty() ? QString() : QStringLiteral("\n\n") + kept.join(QStringLiteral("\n"));
}

int UninstallPackage(const fs::path& folder, const QString& package)
{
    const QString command = QStringLiteral("sudo apt remove %1").arg(package);
    companions::UninstallDialog dialog(
        QObject::tr("Zentrik was installed from the Debian package \"%1\", so the package "
                    "manager removes it. In a terminal:\n\n    %2\n\nRemove it now? You will be "
                    "asked for an administrator's password.")
            .arg(package, command),
        QObject::tr("Remove package"), Q(p::SettingsFolder()), 0);
    p::WindowHost::instance().publish(&dialog, QString::fromLatin1(dialog.kClassName));
    if (dialog.exec() != QDialog::Accepted)
        return 0;

    CloseClock(folder);
    std::error_code ec;
    if (!RemovePackage(package) && fs::exists(folder / settings::program_files::kClock, ec)) {
        Tell(QMessageBox::Warning,
             QObject::tr("The package was not removed. To remove it, run in a terminal:\n\n    %1")
                 .arg(command));
        return 1;
    }
    QStringList notes{RemoveAutorun(folder)};
    if (dialog.deleteSettings())
        notes << RemoveSettings();
    Tell(QMessageBox::Information, QObject::tr("Zentrik has been removed.") + Joined(notes));
    return 0;
}

int UninstallFolder(const fs::path& folder)
{
    const companions::UninstallPlan plan = companions::PlanRemoval(folder);
    QString text = QObject::tr("Remove Zentrik from %1?\n\nThe programs, skins and help document "
                               "in this folder are deleted")
                       .arg(Q(plan.ProgramFolder));
    if (!plan.Beside.empty())
        text += QObject::tr(", with its launchers and menu entries");
    text += QObject::tr(", and the clock no longer starts at logon.");
    companions::UninstallDialog dialog(text, QObject::tr("Remove"), Q(p::SettingsFolder()),
                                       static_cast<int>(plan.Added.size()));
    p::WindowHost::instance().publish(&dialog, QString::fromLatin1(dialog.kClassName));
    if (dialog.exec() != QDialog::Accepted)
        return 0;

    CloseClock(plan.ProgramFolder);
    QStringList notes{RemoveAutorun(plan.ProgramFolder)};
    if (dialog.deleteSettings())
        notes << RemoveSettings();
    const companions::RemovalReport report = companions::CarryOut(plan, dialog.deleteAddedFiles());
    for (const std::string& failure : report.Failures)
        qCWarning(log::companion, "not removed: %s", failure.c_str());
    if (!report.Failures.empty()) {
        notes << QObject::tr("%n file(s) could not be removed, for example:\n%1", nullptr,
                             static_cast<int>(report.Failures.size()))
                     .arg(QString::fromStdString(report.Failures.front()));
        Tell(QMessageBox::Warning, QObject::tr("Zentrik was only partly removed.") + Joined(notes));
        return 1;
    }
    if (!dialog.deleteAddedFiles() && !plan.Added.empty())
        notes
            << QObject::tr("The files that were added to %1 were kept.").arg(Q(plan.ProgramFolder));
    Tell(QMessageBox::Information, QObject::tr("Zentrik has been removed.") + Joined(notes));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    log::InstallLogPrefix("unins000");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentrik Uninstall"));

    const fs::path self = p::ProgramFolder();
    const fs::path folder = self.parent_path();
    if (self.filename() != settings::program_files::kUninstallFolder
        || !companions::IsRemovableProgramFolder(folder)) {
        Tell(QMessageBox::Warning,
             QObject::tr("This uninstaller does not lie in the Uninstall folder of a Zentrik "
                         "program folder. Nothing was removed."));
        return 1;
    }
    if (const QString package =
            OwningPackage(QCoreApplication::applicationFilePath().toStdString());
        !package.isEmpty())
        return UninstallPackage(folder, package);
    return UninstallFolder(folder);
}
