/*
 * Builds the About dialog by hand at fixed pixel positions, and picks which help document path the
 * caller opens. HelpDocument returns the twin of the program folder's document when the twin
 * exists as a regular file, and otherwise the plain document path. The dialog holds a sunken
 * panel, two information icons, version labels, separator lines, a link-styled address label and a
 * default OK button that accepts. A QLabel has no click signal, so the dialog filters the label's
 * mouse releases and calls Label6Click, which passes the address to the launcher. Each show
 * re-centres the dialog over its parent.
 */
#include "panel/desktop/help_about.h"

#include "panel/desktop/icons.h"
#include "settings/program_files.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace zentrik::panel {

namespace {
constexpr int kAboutWidth = 313;
constexpr int kAboutHeight = 203;
} // namespace

std::filesystem::path HelpDocument(const std::filesystem::path& programFolder)
{
    const std::filesystem::path document = programFolder / settings::program_files::kHelpDocument;
    const std::filesystem::path twin = *settings::program_files::HelpTwin(document);
    // The error_code overload turns a missing or unreadable twin into false instead of an
    // exception, so the plain document is returned.
    std::error_code ec;
    if (std::filesystem::is_regular_file(twin, ec))
        return twin;
    return document;
}

TDlgA::TDlgA(platform::Launcher& launcher, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      launcher_(launcher)
{
    setObjectName(QStringLiteral("DlgA"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    // Every child below has an absolute geometry inside this size. Bevel1 spans 8 to 305, leaving
    // 8 pixels on each side of 313, and the OK button at x 119 is centred because (313 - 75) / 2 =
    // 119.
    setFixedSize(kAboutWidth, kAboutHeight);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 297, 148);

    const QIcon info = InformationIcon();
    // Both icons sit at y 24 and mirror each other. The left one is 24 pixels in from the left
    // edge, and 313 - 24 - 32 = 257 puts the right one 24 pixels in from the right edge.
    auto icon = [&](const char* name, int x) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(x, 24, 32, 32);
        label->setPixmap(info.pixmap(32, 32, QIcon::Normal));
        return label;
    };
    Im = icon("Im", 24);
    Im1 = icon("Im1", 257);

    auto label = [&](const char* name, const char* text, const QRect& geometry) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        // Plain text, so captions and the address are shown literally and never parsed as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(geometry);
        return l;
    };
    Label2 = label("Label2", "Version 1.2", QRect(60, 22, 193, 22));
    QFont big = Label2->font();
    big.setBold(true);
    big.setPixelSize(15);
    Label2->setFont(big);
    Label3 = label("Label3", "for Windows XP", QRect(60, 44, 193, 16));

    auto line = [&](const char* name, int y) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        f->setGeometry(20, y, 273, 2);
        return f;
    };
    Bevel2 = line("Bevel2", 76);

    Label6 = label("Label6", kMakerAddress, QRect(20, 94, 273, 20));
    QFont link = Label6->font();
    link.setBold(true);
    link.setUnderline(true);
    Label6->setFont(link);
    Label6->setForegroundRole(QPalette::Link);
    Label6->setCursor(Qt::PointingHandCursor);
    // The label has no clicked signal, so eventFilter turns its left-button releases into
    // Label6Click.
    Label6->installEventFilter(this);
    Bevel3 = line("Bevel3", 132);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    QFont bold = OKBtn->font();
    bold.setBold(true);
    OKBtn->setFont(bold);
    OKBtn->setGeometry(119, 166, 75, 27);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TDlgA::Label6Click()
{
    launcher_.ShellExecute("", kMakerAddress, "", {}, platform::SW_SHOWNORMAL);
}

void TDlgA::showEvent(QShowEvent* event)
{
    // Centred over the main form.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        // The dialog's frame centre is placed on the owner's frame centre. For example, an owner
        // centre of (400, 300) and a 313 x 203 frame give a top-left of (400 - 156, 300 - 101) =
        // (244, 199).
        move(frame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QDialog::showEvent(event);
}

bool TDlgA::eventFilter(QObject* watched, QEvent* event)
{
    // A click counts only on release inside the label's rect, so pressing and dragging off the
    // label cancels it, as with a button. Returning true keeps the release from reaching the
    // label.
    if (watched == Label6 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && Label6->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        Label6Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zentrik::panel
