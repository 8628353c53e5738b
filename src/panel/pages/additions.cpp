/*
 * Wires the page's six free-text edits, its two send buttons and the delay spinner to their
 * handlers. Each edit's background follows whether it holds text. Enter in an edit clicks its
 * group's button. BBS runs the context's full store and then chimes or shows a box, depending on
 * whether a clock was running. BBSh writes the three header texts into the header movie.
 */
#include "panel/pages/additions.h"

#include "movie/qt/movie_widget.h"
#include "panel/desktop/colours.h"
#include "panel/widgets/spin_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace zentrik::panel {

namespace {

// PercentLoaded() returns 100 once the header movie has fully loaded; only then are its variables
// set.
constexpr int kFullyLoaded = 100;

// An edit with text shows the window colour, an empty one its designed 3-D light.
void ColourByText(QLineEdit* edit)
{
    SetColour(edit, edit->text().isEmpty() ? SystemColour::Light3D : SystemColour::Window);
}

} // namespace

Additions::Additions(PanelContext& context) : ctx_(context)
{
    TWinT1Controls& ui = ctx_.Ui;
    for (QLineEdit* edit : {ui.ESobj, ui.ESet1, ui.ESet2, ui.EH1, ui.EH2, ui.EH3}) {
        connect(edit, &QLineEdit::textChanged, this, [edit] { ColourByText(edit); });
        // Colours the edit now, because textChanged reports only later changes.
        ColourByText(edit);
        // Lets eventFilter see this edit's key presses before the edit handles them.
        edit->installEventFilter(this);
    }
    connect(ui.BBS, &QPushButton::clicked, this, [this] { BBSClick(); });
    connect(ui.BBSh, &QPushButton::clicked, this, [this] { BBShClick(); });
    connect(ui.SpinEditEDelay, &widgets::SpinEdit::changed, this,
            [this] { SpinEditEDelayChange(); });
}

bool Additions::eventFilter(QObject* watched, QEvent* event)
{
    // Enter sends the edit's group; the key goes on to the edit as well.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const TWinT1Controls& ui = ctx_.Ui;
            if (watched == ui.ESobj || watched == ui.ESet1 || watched == ui.ESet2)
                ui.BBS->click();
            else if (watched == ui.EH1 || watched == ui.EH2 || watched == ui.EH3)
                ui.BBSh->click();
        }
    }
    return QObject::eventFilter(watched, event);
}

void Additions::BBSClick()
{
    // The clock is looked for before the store; the answer only chooses between the chime and the
    // box below.
    const bool clockFound = ctx_.Services.Remote->ClockRunning();
    ctx_.Services.Sleeper->Sleep(0);
    // A store that failed has said so; "Settings saved" is said only after they were.
    if (!ctx_.FullStore())
        return;
    if (clockFound)
        ctx_.Beeps.LongChime();
    else
        ctx_.Services.Dialogs->Message(kClockNotStartedSaved, ctx_.ApplicationTitle(),
                                       BoxIcon::Information);
}

void Additions::BBShClick()
{
    const TWinT1Controls& ui = ctx_.Ui;
    movie::Player& header = ui.SFlash1->player();
    if (header.PercentLoaded() == kFullyLoaded) {
        header.SetVariable("HSend1", ui.EH1->text().toStdString());
        header.SetVariable("HSend2", ui.EH2->text().toStdString());
        header.SetVariable("HSend3", ui.EH3->text().toStdString());
        ctx_.Beeps.LongChime();
    } else {
        // A movie still loading, at 99 percent for example, gets nothing; the box says so.
        ctx_.Services.Dialogs->Message(kNoTopMovie, ctx_.ApplicationTitle(), BoxIcon::Information);
    }
    ctx_.Services.Sleeper->Sleep(0);
}

void Additions::SpinEditEDelayChange()
{
    widgets::SpinEdit* spin = ctx_.Ui.SpinEditEDelay;
    // setValue may emit changed again, and that call finds 0 and stops; -3, for example, becomes
    // 0.
    if (spin->value() < 0)
        spin->setValue(0);
}

} // namespace zentrik::panel
