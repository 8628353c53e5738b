#include "panel/pages/header_commands.h"

#include "movie/qt/movie_widget.h"
#include "panel/core/panel_log.h"
#include "panel/desktop/gui_wait.h"
#include "panel/layout/panel_layout.h"
#include "panel/pages/alarm_rows.h"
#include "panel/widgets/file_edit.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/posix/posix.h"
#include "settings/integer_text.h"
#include "settings/program_files.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace zentrik::panel {

namespace fs = std::filesystem;

namespace {

// The movie's texts reach files and controls in the system's own encoding, UTF-8.
std::string Narrow(const QString& text)
{
    return text.toStdString();
}

bool BlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string TextPart(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (char c : raw) {
        if (c == '\r')
            continue;
        if (c == ' ' && !text.empty() && text.back() == ' ')
            continue;
        text += c;
    }
    std::size_t begin = 0, end = text.size();
    while (begin < end && BlankOrControl(text[begin]))
        ++begin;
    while (end > begin && BlankOrControl(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

FlvrsNote ParseFlvrs(const QString& argument)
{
    // Characters, not bytes: a letter of two bytes is one character of the number part.
    const QList<uint> characters = argument.toUcs4();
    const qsizetype split = std::min<qsizetype>(2, characters.size());
    const QString number =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.data()), split);
    const QString rest = QString::fromUcs4(
        reinterpret_cast<const char32_t*>(characters.data()) + split, characters.size() - split);
    FlvrsNote note;
    note.Number = settings::ParseInteger(Narrow(number)).value_or(0);
    note.Text = TextPart(Narrow(rest));
    return note;
}

namespace {

// `path` with its links resolved as far as it exists, the missing rest as written; nothing when a
// link on it leads nowhere or the path cannot be followed (no right to look, a loop, a file in
// the middle).
std::optional<fs::path> Resolved(const fs::path& path)
{
    fs::path existing = path.lexically_normal();
    fs::path rest;
    for (;;) {
        std::error_code ec;
        fs::path real = fs::canonical(existing, ec);
        if (!ec)
            return rest.empty() ? real : real / rest;
        if (ec != std::errc::no_such_file_or_directory)
            return std::nullopt;
        // Only what is missing is walked past; a link that leads nowhere is refused.
        if (fs::symlink_status(existing, ec).type() != fs::file_type::not_found)
            return std::nullopt;
        if (!existing.has_relative_path() || !existing.has_filename())
            return std::nullopt;
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
}

// Whether `inner` is `outer` or lies under it, both resolved.
bool Under(const fs::path& outer, const fs::path& inner)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *o != *i)
            return false;
    return true;
}

// Whether `path`, with every link on it resolved as far as it exists, lies in the program folder
// `folder` or in its Clk, each resolved too: Clk is the installation's own also where it is a
// link (to data shared elsewhere, say); a link put inside either that leads out is not.
bool ResolvesInside(const fs::path& folder, const fs::path& path)
{
    const std::optional<fs::path> real = Resolved(path);
    if (!real)
        return false;
    for (const fs::path& root : {folder, folder / "Clk"})
        if (const std::optional<fs::path> realRoot = Resolved(root);
            realRoot && Under(*realRoot, *real))
            return true;
    return false;
}

// What "Urlr" may open of the program folder: the text may stay inside while a link on the way
// leads out, or to the uninstaller.
bool MayOpen(const fs::path& folder, const fs::path& target)
{
    const std::optional<fs::path> uninstall =
        Resolved(folder / settings::program_files::kUninstallFolder);
    const std::optional<fs::path> real = Resolved(target);
    return ResolvesInside(folder, target) && uninstall && real && !Under(*uninstall, *real);
}

// "Clk/Flvrs<n>" as the header writes it: the name of a file the user's store may hold.
bool IsFlvrsFile(const fs::path& relative)
{
    const std::string name = relative.filename().string();
    if (relative.parent_path() != "Clk" || name.rfind("Flvrs", 0) != 0)
        return false;
    const std::optional<int> number = settings::ParseInteger(std::string_view(name).substr(5));
    return number && "Flvrs" + std::to_string(*number) == name;
}

// Errors that say the folder is not ours to write: the store takes the file then.
bool NotWritable(const std::error_code& ec)
{
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted
           || ec == std::errc::read_only_file_system;
}

} // namespace

std::optional<fs::path> InsideProgramFolder(const fs::path& folder, std::string_view argument)
{
    std::string relative(argument);
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    if (!relative.empty() && relative.front() == '/')
        return std::nullopt;
    const fs::path path(relative);
    if (path.has_root_name())
        return std::nullopt;
    for (const fs::path& part : path)
        if (part == "..")
            return std::nullopt;
    const fs::path target = folder / path;
    if (!MayOpen(folder, target))
        return std::nullopt;
    return target;
}

std::optional<fs::path> SkinInClk(const fs::path& programFolder, std::string_view name)
{
    if (name.empty() || name == "." || name == ".."
        || name.find_first_of("/\\") != std::string_view::npos)
        return std::nullopt;
    const fs::path skin = programFolder / "Clk" / name;
    if (!ResolvesInside(programFolder, skin))
        return std::nullopt;
    return skin;
}

HeaderCommands::HeaderCommands(PanelContext& context, AlarmRows& alarmRows)
    : ctx_(context), alarmRows_(alarmRows)
{
    // A command from the header that comes while another command waits runs after it.
    connect(ctx_.Ui.SFlash1, &movie::MovieWidget::fsCommand, this,
            [this](const QString& command, const QString& args) {
                RunOutsideWaits(this, [this, command, args] { SFlash1FSCommand(command, args); });
            });
}

void HeaderCommands::SFlash1FSCommand(const QString& command, const QString& args)
{
    TWinT1Controls& ui = ctx_.Ui;
    if (command == QLatin1String("Fscmod"))
        Fscmod(Narrow(args));
    else if (command == QLatin1String("Flrest"))
        Restart();
    else if (command == QLatin1String("Flapply"))
        ui.BBprimenit->click();
    else if (command == QLatin1String("Flrun"))
        Restart();
    else if (command == QLatin1String("FldirT"))
        FldirT(Narrow(args));
    else if (command == QLatin1String("Flvrs"))
        Flvrs(args);
    else if (command == QLatin1String("Urlr"))
        Urlr(Narrow(args));
    else if (command == QLatin1String("Setfoc"))
        Setfoc();
}

void HeaderCommands::ReportError(const std::string& text)
{
    ctx_.Services.Dialogs->Message(text, ctx_.ApplicationTitle(), BoxIcon::Error);
}

void HeaderCommands::Fscmod(const std::string& argument)
{
    const std::optional<int> mode = settings::ParseInteger(argument);
    if (!mode) {
        ReportError(settings::InvalidIntegerMessage(argument));
        return;
    }
    ctx_.Ui.SFlash1->player().SetScaleMode(*mode);
}

void HeaderCommands::Restart()
{
    TWinT1Controls& ui = ctx_.Ui;
    // The open message editor disables the pages' frame, and with it Restart Clock, which Qt then
    // would not click; the header is outside the frame and stays usable, so the handler runs as a
    // click would. Anything else that disables the button (the control lock of a command that is
    // running, the button's own state during its restart) keeps a second action from starting.
    const bool editorOpen = !ui.RichEdit1->isHidden();
    const bool onlyTheFrame =
        editorOpen && ui.BBRun->isEnabledTo(ui.FRW11) && ui.FRW11->parentWidget()->isEnabled();
    if (!ui.BBRun->isEnabled() && !onlyTheFrame)
        return;
    emit ui.BBRun->clicked(false);
    // The restart gives the frame back at its end; while the editor is still open over the
    // pages, the frame stays as the editor left it.
    if (!ui.RichEdit1->isHidden())
        ui.FRW11->setEnabled(false);
}

void HeaderCommands::FldirT(const std::string& argument)
{
    TWinT1Controls& ui = ctx_.Ui;
    const std::optional<fs::path> skin = SkinInClk(ctx_.State.ProgramFolder, argument);
    if (!skin) {
        qCWarning(log::panel,
                  "the header movie named the skin \"%s\", which is no file of Clk; refused",
                  argument.c_str());
        return;
    }
    // Only the path changes here; it takes effect at the next store and reload or restart.
    ui.EStrtMuv->setText(QString::fromStdString(skin->string()));
    ctx_.State.DateSupport = argument == "Clock4.ksn" || argument == "Clock5.ksn";
    ui.ShowDate->setEnabled(!ctx_.State.DateSupport);
}

void HeaderCommands::Flvrs(const QString& argument)
{
    if (argument.isEmpty())
        return;
    const FlvrsNote note = ParseFlvrs(argument);
    const std::string name = "Flvrs" + std::to_string(note.Number);
    const fs::path file = ctx_.State.ClkPath(name);
    // Written beside it and renamed over it: a link or a special file someone put under that
    // name is replaced, never written through. The panel is the only writer of these files.
    platform::posix::ReplaceOptions options;
    options.NewFileMode = 0600;
    options.KeepModeAndOwner = false;
    std::error_code ec = platform::posix::ReplaceFile(file, note.Text, options);
    if (!ec)
        return;
    // A program folder that is not ours to write (a system installation's) leaves the file to the
    // user's own store. A store that cannot be used (another user's folder, a link) is on the log;
    // the box names the file that could not be written.
    if (NotWritable(ec)) {
        if (const std::optional<fs::path> store =
                platform::UserDataSubfolder("Clk", platform::FolderUse::Create)) {
            const fs::path stored = *store / name;
            ec = platform::posix::ReplaceFile(stored, note.Text, options);
            if (!ec)
                return;
            ReportError("I/O error: cannot write " + stored.string() + ": " + ec.message());
            return;
        }
    }
    ReportError("I/O error: cannot write " + file.string() + ": " + ec.message());
}

void HeaderCommands::Urlr(const std::string& argument)
{
    const fs::path& folder = ctx_.State.ProgramFolder;
    std::optional<fs::path> target = InsideProgramFolder(folder, argument);
    if (!target) {
        qCWarning(log::panel,
                  "the header movie asked to open \"%s\", outside the program folder or its "
                  "uninstaller; refused",
                  argument.c_str());
        return;
    }
    std::error_code ec;
    // A Flvrs file the program folder could not take is in the user's store, which comes first.
    if (const fs::path relative = target->lexically_relative(folder).lexically_normal();
        IsFlvrsFile(relative)) {
        if (const std::optional<fs::path> store =
                platform::UserDataSubfolder("Clk", platform::FolderUse::Existing)) {
            const fs::path stored = *store / relative.filename();
            if (fs::is_regular_file(fs::symlink_status(stored, ec))) {
                ctx_.Services.Launcher->ShellExecute("", stored.string(), "", {},
                                                     platform::SW_RESTORE);
                return;
            }
        }
    }
    if (const std::optional<fs::path> twin = settings::program_files::HelpTwin(*target)) {
        if (fs::is_regular_file(*twin, ec) && MayOpen(folder, *twin))
            target = *twin;
    }
    ctx_.Services.Launcher->ShellExecute("", target->string(), "", {}, platform::SW_RESTORE);
}

void HeaderCommands::Setfoc()
{
    TWinT1Controls& ui = ctx_.Ui;
    ctx_.FocusFlag.Set(true);
    if (ui.PageC1->currentIndex() == 0) {
        ui.Rows[0].Check->setFocus(Qt::OtherFocusReason);
        alarmRows_.MovePointerTo(layout::kRowPoints[0].Check.x(), layout::kRowPoints[0].Check.y());
    } else {
        ui.BBok->setFocus(Qt::OtherFocusReason);
        alarmRows_.MovePointerTo(layout::kOkPoint.x(), layout::kOkPoint.y());
    }
}

} // namespace zentrik::panel
