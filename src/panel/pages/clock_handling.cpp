#include "panel/pages/clock_handling.h"

#include "panel/widgets/track_bar.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace zentrik::panel {

namespace form = settings::command_form;

ClockHandling::ClockHandling(PanelContext& context) : ctx_(context)
{
    TWinT1Controls& ui = ctx_.Ui;
    connect(ui.TrackBar1, &widgets::TrackBar::changed, this, [this] { TrackBar1Change(); });
    connect(ui.Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui.Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // The clock's boxes follow a mouse release on ours, whichever button and wherever the
    // pointer went meanwhile; the boxes' own clicks and the space bar reach only the panel.
    // A right-button press here opens no menu of the form's: the menu would take the release.
    for (QCheckBox* box : {ui.ShowDate, ui.ShowSec}) {
        box->installEventFilter(this);
        box->setContextMenuPolicy(Qt::PreventContextMenu);
    }
}

bool ClockHandling::eventFilter(QObject* watched, QEvent* event)
{
    // A greyed box (a skin without a date, a locked page) still sees the release here, but
    // must not act.
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->isEnabled()) {
        if (watched == ctx_.Ui.ShowDate)
            ShowDateMouseUp();
        else if (watched == ctx_.Ui.ShowSec)
            ShowSecMouseUp();
    }
    return QObject::eventFilter(watched, event);
}

void ClockHandling::TrackBar1Change()
{
    TWinT1Controls& ui = ctx_.Ui;
    ctx_.State.Opacity = 10 * ui.TrackBar1->position() + 5;
    ui.Edit1->setText(QString::number(ctx_.State.Opacity));
    ctx_.Services.Sleeper->Sleep(0);
    ctx_.Services.Remote->SetText(form::kOpacityEdit, ui.Edit1->text().toStdString());
}

void ClockHandling::Button1Click()
{
    TWinT1Controls& ui = ctx_.Ui;
    if (ctx_.Services.Remote->PostedPress(form::kSetPosSize))
        ui.Button1->setEnabled(false);
    else
        ctx_.Services.Dialogs->Message(kNoClockForPosSize, ctx_.ApplicationTitle(),
                                       BoxIcon::Information);
    ctx_.Beeps.ShortChime();
}

void ClockHandling::Button2Click()
{
    EndPosSize();
    ctx_.Beeps.ShortChime();
}

void ClockHandling::EndPosSize()
{
    ctx_.Services.Remote->PostedPress(form::kSetTopScreen);
    ctx_.Ui.Button1->setEnabled(true);
}

void ClockHandling::ShowDateMouseUp()
{
    ctx_.Services.Remote->PostedPress(form::kDate);
}

void ClockHandling::ShowSecMouseUp()
{
    ctx_.Services.Remote->PostedPress(form::kShowSeconds);
}

} // namespace zentrik::panel
