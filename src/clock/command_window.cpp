#include "clock/command_window.h"

#include "platform/fonts/fonts.h"
#include "platform/window_layer/qt/window_host.h"
#include "platform/window_layer/windows.h"
#include "platform/x11/desktop.h"
#include "settings/command_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace zentrik::clock {

namespace form = settings::command_form;

namespace {
constexpr const char* kHotKeyAtom = "hotkey";

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

// The form is a control surface of one pixel, not a window for the user: the window manager is
// kept out of it (a managed 1x1 window is not reliably placed on the last column of the screen,
// and should get no frame, focus or task-bar entry anyway).
TMainClkXP::TMainClkXP(ClockState& state, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      state_(state)
{
    setObjectName("MainClkXP");
    setWindowTitle(Text(form::kCaption));
    setCursor(Qt::PointingHandCursor);

    // The controls lie outside the one visible pixel: a right-click there always reaches the
    // form itself. Created in their tab order, which is also the order the window layer lists
    // them in.
    int x = 2;
    auto place = [&x](QWidget* w, int width) {
        w->setGeometry(x, 0, width, 22);
        x += width + 2;
    };
    auto button = [&](const form::Control& control) {
        auto* b = new QPushButton(Text(control.Caption), this);
        b->setObjectName(Text(control.Name));
        b->setAutoDefault(false);
        place(b, 90);
        return b;
    };
    button1_ = button(form::kUnLoadApp);
    button4_ = button(form::kSetPosSize);
    button12_ = button(form::kSetTopScreen);
    button2_ = button(form::kApply);
    button3_ = button(form::kTemp34);
    checkBox1_ = new QCheckBox(Text(form::kShowSeconds.Caption), this);
    checkBox1_->setObjectName(Text(form::kShowSeconds.Name));
    checkBox1_->setChecked(true);
    place(checkBox1_, 200);
    checkBox2_ = new QCheckBox(Text(form::kDate.Caption), this);
    checkBox2_->setObjectName(Text(form::kDate.Name));
    checkBox2_->setChecked(false);
    place(checkBox2_, 60);
    button5_ = button(form::kReload);
    {
        // The edit lays out its text as it is made, which would have Qt read every installed
        // font; nobody sees that text, and the clock shows no other Qt text until an error box.
        const platform::WithoutToolkitFonts noFonts;
        edit2_ = new QLineEdit(Text(form::kOpacityEditInitialText), this);
    }
    edit2_->setObjectName(Text(form::kOpacityEdit.Name));
    place(edit2_, 60);

    QWidget* order[] = {button1_,   button4_,   button12_, button2_, button3_,
                        checkBox1_, checkBox2_, button5_,  edit2_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    state_.ShowSeconds = checkBox1_->isChecked();
    state_.ShowDate = checkBox2_->isChecked();
    connect(checkBox1_, &QCheckBox::toggled, this, [this](bool on) { state_.ShowSeconds = on; });
    // CheckBox2Click does nothing beyond the mark, which the face driver reads.
    connect(checkBox2_, &QCheckBox::toggled, this, [this](bool on) { state_.ShowDate = on; });

    // Super+` starts the panel. The registration's id is the value of the atom "hotkey"; an
    // activation of any other registration is not ours.
    hotKeyId_ = platform::GlobalAddAtom(kHotKeyAtom);
    hotKey_ = new x11::GlobalHotKey(hotKeyId_, this);
    connect(hotKey_, &x11::GlobalHotKey::activated, this, [this](int id) {
        if (id == hotKeyId_ && controller_)
            controller_->StartPanel(false);
    });

    placeAtTopRight();
}

TMainClkXP::~TMainClkXP()
{
    delete hotKey_; // the key goes before its id
    if (hotKeyId_ != 0)
        platform::GlobalDeleteAtom(hotKeyId_);
}

void TMainClkXP::placeAtTopRight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : 1;
    setGeometry(width - 1, 0, 1, 1);
}

void TMainClkXP::setController(ClockController* controller)
{
    controller_ = controller;
    auto on = [this](QPushButton* b, void (ClockController::*action)()) {
        connect(b, &QPushButton::clicked, this, [this, action] {
            try {
                (controller_->*action)();
            } catch (const std::exception& e) {
                // A settings file that cannot be written stops the action, as any failure of
                // a handler does, and says why.
                ShowError("Vantor", e.what());
            }
        });
    };
    on(button1_, &ClockController::Button1Click);
    on(button4_, &ClockController::Button4Click);
    on(button12_, &ClockController::Button12Click);
    on(button2_, &ClockController::Button2Click);
    on(button3_, &ClockController::Button3Click);
    on(button5_, &ClockController::Button5Click);
    connect(edit2_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controller_->Edit2Change(text.toStdString()); });
}

void TMainClkXP::setOnClosed(std::function<void()> onClosed)
{
    onClosed_ = std::move(onClosed);
}

void TMainClkXP::SetCheckStates(bool showSeconds, bool showDate)
{
    // From the scheduler's thread this is queued to the GUI thread; on it, it runs at once.
    QMetaObject::invokeMethod(
        this,
        [this, showSeconds, showDate] {
            checkBox1_->setChecked(showSeconds);
            checkBox2_->setChecked(showDate);
        },
        Qt::AutoConnection);
}

void TMainClkXP::SetEdit2Text(const std::string& text)
{
    edit2_->setText(QString::fromStdString(text));
}

std::string TMainClkXP::Edit2Text() const
{
    return edit2_->text().toStdString();
}

void TMainClkXP::ShowError(const std::string& caption, const std::string& text)
{
    // Not modal: a message sent by another program returns at once instead of waiting for
    // the user, and the clock keeps running behind the box.
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString title = QString::fromStdString(caption);
    QPointer<QMessageBox>& box = errorBoxes_[title];
    if (box) {
        box->setText(shown);
        box->raise();
        return;
    }
    platform::LoadToolkitFonts();
    box = new QMessageBox(QMessageBox::Critical, title, shown, QMessageBox::Ok);
    box->setObjectName("ErrorBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
}

void TMainClkXP::CloseForm()
{
    closeRequested_ = true;
    close();
}

void TMainClkXP::BringToFront()
{
    // The window manager stays out of the form, so stacking it is ours to do: on top of every
    // window there is now.
    raise();
}

void TMainClkXP::WaitUntil(const std::function<bool()>& done)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start();
    loop.exec();
}

bool TMainClkXP::CloseRequestedByMessage() const
{
    return platform::WindowHost::instance().currentMessage() == platform::WM_CLOSE;
}

void TMainClkXP::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    // Only WM_CLOSE and the clock's own close end the clock; the window manager's close
    // (Alt+F4, a close button) is the system menu's Close, which is ignored. A second close
    // arriving while the first waits for the workers is ignored too.
    if (closing_ || (!closeRequested_ && !CloseRequestedByMessage())) {
        closeRequested_ = false;
        event->ignore();
        return;
    }
    closing_ = true;
    if (controller_) {
        controller_->FormCloseQuery();
        controller_->FormClose();
    }
    closed_ = true;
    event->accept();
    if (onClosed_)
        onClosed_();
}

void TMainClkXP::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && controller_)
        controller_->StartPanel(true);
    event->accept();
}

} // namespace zentrik::clock
