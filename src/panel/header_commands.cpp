/*
 * Carries out the commands the header movie sends through SFlash1's fsCommand signal. The
 * constructor connects that signal to SFlash1FSCommand, which picks a handler by exact word and
 * passes the argument on as UTF-8 text. The free functions DecimalInteger, ParseFlvrs and
 * InsideProgramFolder hold the checks on those arguments and need no form. The handlers act
 * through the owning TWinT1: its controls, its state, its dialog and launcher services, and the
 * alarm rows for pointer moves.
 */
#include "panel/header_commands.h"

#include "movie/qt/movie_widget.h"
#include "panel/alarm_rows.h"
#include "panel/main_form.h"
#include "panel/panel_layout.h"
#include "panel/widgets/file_edit.h"
#include "platform/log.h"
#include "platform/posix/posix.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <charconv>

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
    // Bytes up to and including the space count as blank; UTF-8 lead and continuation bytes are
    // all above 0x7F, so they are never trimmed.
    return static_cast<unsigned char>(c) <= ' ';
}

// For example " hello  world\r\n" becomes "hello world": the carriage return is dropped, the
// double space collapsed, and the leading blank and trailing newline trimmed. Only spaces
// collapse; tabs stay.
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

std::optional<int> DecimalInteger(std::string_view text)
{
    // from_chars takes a '-' but no '+', and no blanks.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    // After a '+', from_chars would still accept a '-' as a sign, so "+-3" is refused; a lone "+"
    // is empty once the prefix is removed and is refused too.
    if (text.empty() || (plus && text.front() == '-'))
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An out-of-range value fails with an error code, and trailing text as in "12a" stops end
    // short of the text's end; both give nothing.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

FlvrsNote ParseFlvrs(const QString& argument)
{
    // Characters, not bytes: a letter of two bytes is one character of the number part.
    const QList<uint> characters = argument.toUcs4();
    // A one-character argument gives a one-character number part and an empty rest. For "07 note",
    // "07" gives 7 and " note" gives "note"; for "ab note" the number is 0.
    const qsizetype split = std::min<qsizetype>(2, characters.size());
    const QString number =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.data()), split);
    const QString rest = QString::fromUcs4(
        reinterpret_cast<const char32_t*>(characters.data()) + split, characters.size() - split);
    FlvrsNote note;
    note.number = DecimalInteger(Narrow(number)).value_or(0);
    note.text = TextPart(Narrow(rest));
    return note;
}

std::optional<fs::path> InsideProgramFolder(const fs::path& folder, std::string_view argument)
{
    std::string relative(argument);
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    // Backslashes are already slashes here, so docs\a.hta has become docs/a.hta; a leading
    // separator makes the path absolute and is refused.
    if (!relative.empty() && relative.front() == '/')
        return std::nullopt;
    const fs::path path(relative);
    if (path.has_root_name())
        return std::nullopt;
    // Any ".." component is refused wherever it stands, so "a/../b" fails even though it ends
    // inside the folder; "." components pass.
    for (const fs::path& part : path)
        if (part == "..")
            return std::nullopt;
    return folder / path;
}

HeaderCommands::HeaderCommands(TWinT1& form) : form_(form)
{
    // With this as the context object, the connection ends when the HeaderCommands object is
    // destroyed.
    connect(
        form_.ui().SFlash1, &movie::MovieWidget::fsCommand, this,
        [this](const QString& command, const QString& args) { SFlash1FSCommand(command, args); });
}

void HeaderCommands::SFlash1FSCommand(const QString& command, const QString& args)
{
    TWinT1Controls& ui = form_.ui();
    // Flrest and Flrun both click BBRun. click() emits the buttons' clicked signals, so their
    // handlers run as they would for a user's click.
    if (command == QLatin1String("Fscmod"))
        Fscmod(Narrow(args));
    else if (command == QLatin1String("Flrest"))
        ui.BBRun->click();
    else if (command == QLatin1String("Flapply"))
        ui.BBprimenit->click();
    else if (command == QLatin1String("Flrun"))
        ui.BBRun->click();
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
    form_.services().dialogs->Message(text, form_.applicationTitle().toStdString(), BoxIcon::Error);
}

void HeaderCommands::Fscmod(const std::string& argument)
{
    const std::optional<int> mode = DecimalInteger(argument);
    if (!mode) {
        ReportError("'" + argument + "' is not a valid integer value");
        return;
    }
    form_.ui().SFlash1->player().SetScaleMode(*mode);
}

void HeaderCommands::FldirT(const std::string& argument)
{
    TWinT1Controls& ui = form_.ui();
    // Only the path changes here; it takes effect at the next store and reload or restart.
    ui.EStrtMuv->setText(QString::fromStdString(form_.ClkPath(argument).string()));
    // Only the two named skins turn date support on; any other argument turns it off. ShowDate is
    // disabled while it is on, and CollectValues stores that state as QQQ false.
    form_.state().dateSupport = argument == "Clock4.ksn" || argument == "Clock5.ksn";
    ui.ShowDate->setEnabled(!form_.state().dateSupport);
}

void HeaderCommands::Flvrs(const QString& argument)
{
    if (argument.isEmpty())
        return;
    const FlvrsNote note = ParseFlvrs(argument);
    // The number goes into the file name: "07..." writes Flvrs7, and an argument that does not
    // start with digits writes Flvrs0.
    const fs::path file = form_.ClkPath("Flvrs" + std::to_string(note.number));
    // Written beside it and renamed over it: a link or a special file someone put under that
    // name is replaced, never written through. The panel is the only writer of these files.
    platform::posix::ReplaceOptions options;
    options.newFileMode = 0600;
    options.keepModeAndOwner = false;
    if (const std::error_code ec = platform::posix::ReplaceFile(file, note.text, options))
        ReportError("I/O error: cannot write " + file.string() + ": " + ec.message());
}

void HeaderCommands::Urlr(const std::string& argument)
{
    const fs::path& folder = form_.state().programFolder;
    std::optional<fs::path> target = InsideProgramFolder(folder, argument);
    if (!target) {
        qCWarning(log::panel,
                  "the header movie asked to open \"%s\", outside the program folder; "
                  "refused",
                  argument.c_str());
        return;
    }
    // Desktop browsers do not take an .hta document by that name; its twin .html does.
    if (target->extension() == ".hta") {
        fs::path twin = *target;
        twin.replace_extension(".html");
        std::error_code ec;
        // The error_code overload keeps a missing or unreadable twin from throwing; the .hta
        // target then stays.
        if (fs::is_regular_file(twin, ec))
            target = twin;
    }
    form_.services().launcher->shellExecute("", target->string(), "", {}, platform::SW_RESTORE);
}

void HeaderCommands::Setfoc()
{
    TWinT1Controls& ui = form_.ui();
    form_.focusFlag().Set(true);
    // Page 0 holds the alarm rows. There, focus goes to the first row's switch; on any other page
    // it goes to OK. The pointer then moves to the matching layout point.
    if (ui.PageC1->currentIndex() == 0) {
        ui.rows[0].check->setFocus(Qt::OtherFocusReason);
        form_.alarmRows().MovePointerTo(layout::kRowPoints[0].check.x(),
                                        layout::kRowPoints[0].check.y());
    } else {
        ui.BBok->setFocus(Qt::OtherFocusReason);
        form_.alarmRows().MovePointerTo(layout::kOkPoint.x(), layout::kOkPoint.y());
    }
}

} // namespace zentrik::panel
