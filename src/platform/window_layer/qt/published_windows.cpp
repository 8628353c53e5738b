// Publishing widgets as windows and keeping the directory entry true to them.
#include "platform/window_layer/qt/published_windows_p.h"

#include "platform/log.h"
#include "platform/posix/posix.h"
#include "platform/window_layer/directory_p.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace fs = std::filesystem;

namespace zentrik::platform {
namespace {

// A caption that changes again within this time of its last change (a title that shows the
// time) is no longer written to the entry at each change, which would be a file written every
// second for as long as the program runs: the entry marks it as changing and lookups ask us
// for it. Unchanged for this long, it is written again.
constexpr std::chrono::seconds kChangingCaption{60};

// Controls inside composite widgets (a spin box's or combo box's line edit) are parts of
// those widgets, not controls of the form.
bool PartOfComposite(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* w = widget->parentWidget(); w != nullptr && w != top; w = w->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w))
            return true;
    return false;
}

std::string ClassOf(const QWidget* widget)
{
    if (qobject_cast<const QCheckBox*>(widget))
        return "TCheckBox";
    if (qobject_cast<const QPushButton*>(widget))
        return "TButton";
    if (qobject_cast<const QLineEdit*>(widget))
        return "TEdit";
    return {};
}

} // namespace

QString CaptionOf(const QWidget* widget, bool topLevel)
{
    if (topLevel)
        return widget->windowTitle();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    return {};
}

PublishedWindows::PublishedWindows(std::function<void()> afterLook, QObject* parent)
    : QObject(parent), afterLook_(std::move(afterLook))
{
    // Buttons have no text-changed signal, so their captions are looked at once a second.
    // The look is a few string compares; the directory is rebuilt only when one differs.
    // A very coarse timer wakes on the whole second, together with the program's own timers.
    captionTimer_.setInterval(kCaptionCheckMs);
    captionTimer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&captionTimer_, &QTimer::timeout, this, &PublishedWindows::LookAtCaptions);
}

void PublishedWindows::LookAtCaptions()
{
    if (topLevels_.empty())
        return;
    if (CaptionsChanged() || ControlsGone())
        RescanAll();
    else if (ChangingSettled())
        WriteEntry();
    afterLook_();
}

void PublishedWindows::SetDriven(bool driven)
{
    driven_ = driven;
    if (driven_)
        captionTimer_.stop();
    else if (!topLevels_.empty())
        captionTimer_.start();
}

void PublishedWindows::WriteIn(const fs::path& folder, pid_t pid, std::uint64_t start)
{
    folder_ = folder;
    pid_ = pid;
    start_ = start;
    writing_ = true;
}

bool PublishedWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        ScheduleRescan();
    return QObject::eventFilter(watched, event);
}

std::uint32_t PublishedWindows::IdOf(const QWidget* widget) const
{
    for (const auto& [id, c] : controls_)
        if (c.Key == widget && c.Widget)
            return id;
    return 0;
}

PublishedWindows::Control* PublishedWindows::Find(std::uint32_t id)
{
    auto found = controls_.find(id);
    return found == controls_.end() || !found->second.Widget ? nullptr : &found->second;
}

HWND PublishedWindows::Publish(QWidget* top, const QString& className)
{
    std::uint32_t id = IdOf(top);
    if (id != 0 && controls_[id].Parent != 0) {
        qCWarning(log::window, "a published control cannot be published as a window");
        return HWND{};
    }
    if (id == 0) {
        id = nextId_++;
        Control& c = controls_[id];
        c.Widget = top;
        c.Key = top;
        topLevels_.push_back(id);
        top->installEventFilter(this);
        connect(top, &QObject::destroyed, this, [this, id] { RemoveTopLevel(id); });
        connect(top, &QWidget::windowTitleChanged, this, [this] { WriteEntry(); });
    }
    controls_[id].ClassName = className.toStdString();
    Rescan(id);
    WriteEntry();
    if (!driven_)
        captionTimer_.start();
    return Handle(id);
}

void PublishedWindows::Unpublish(QWidget* top)
{
    std::uint32_t id = IdOf(top);
    if (id == 0 || controls_[id].Parent != 0)
        return;
    top->removeEventFilter(this);
    disconnect(top, nullptr, this, nullptr);
    RemoveTopLevel(id);
}

void PublishedWindows::RemoveTopLevel(std::uint32_t id)
{
    auto found = controls_.find(id);
    if (found == controls_.end())
        return;
    for (std::uint32_t child : found->second.Children)
        controls_.erase(child);
    controls_.erase(found);
    topLevels_.erase(std::remove(topLevels_.begin(), topLevels_.end(), id), topLevels_.end());
    if (topLevels_.empty())
        captionTimer_.stop();
    WriteEntry();
}

// Brings a window's list of controls up to date; known controls keep their numbers.
void PublishedWindows::Rescan(std::uint32_t topId)
{
    Control& top = controls_[topId];
    QWidget* form = top.Widget;
    if (form == nullptr)
        return;
    std::vector<QWidget*> found;
    auto take = [&](QWidget* w) {
        if (form->isAncestorOf(w) && !ClassOf(w).empty() && !PartOfComposite(w, form)
            && std::find(found.begin(), found.end(), w) == found.end())
            found.push_back(w);
    };
    int guard = 0;
    for (QWidget* w = form->nextInFocusChain(); w != nullptr && w != form && guard < 100000;
         w = w->nextInFocusChain(), ++guard)
        take(w);
    for (QWidget* w : form->findChildren<QWidget*>())
        take(w);

    std::vector<std::uint32_t> children;
    for (QWidget* w : found) {
        std::uint32_t id = 0;
        for (std::uint32_t known : top.Children)
            if (controls_[known].Key == w && controls_[known].Widget)
                id = known;
        if (id == 0) {
            id = nextId_++;
            Control& c = controls_[id];
            c.Widget = w;
            c.Key = w;
            c.Parent = topId;
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                connect(edit, &QLineEdit::textChanged, this, [this] { WriteEntry(); });
            if (auto* box = qobject_cast<QCheckBox*>(w))
                connect(box, &QCheckBox::toggled, this, [this] { WriteEntry(); });
        }
        controls_[id].ClassName = ClassOf(w);
        children.push_back(id);
    }
    Control& again = controls_[topId]; // the map may have grown
    for (std::uint32_t old : again.Children)
        if (std::find(children.begin(), children.end(), old) == children.end())
            controls_.erase(old);
    again.Children = std::move(children);
}

void PublishedWindows::RescanAll()
{
    rescanPending_ = false;
    for (std::uint32_t id : std::vector<std::uint32_t>(topLevels_))
        Rescan(id);
    WriteEntry();
}

void PublishedWindows::ScheduleRescan()
{
    if (rescanPending_)
        return;
    rescanPending_ = true;
    QTimer::singleShot(0, this, [this] { RescanAll(); });
}

bool PublishedWindows::ControlsGone() const
{
    for (const auto& [id, c] : controls_)
        if (!c.Widget)
            return true;
    return false;
}

bool PublishedWindows::CaptionsChanged() const
{
    for (const auto& [id, c] : controls_)
        if (c.Widget && CaptionOf(c.Widget, c.Parent == 0) != c.Caption)
            return true;
    return false;
}

// Looks at a control's caption and decides what its entry holds: the caption, or the mark
// that it keeps changing.
void PublishedWindows::NoteCaption(Control& c, bool topLevel)
{
    const QString now = CaptionOf(c.Widget, topLevel);
    const auto at = std::chrono::steady_clock::now();
    if (!c.Known) {
        c.Known = true;
    } else if (now != c.Caption) {
        if (c.ChangedAt && at - *c.ChangedAt < kChangingCaption)
            c.Changing = true;
        c.ChangedAt = at;
    } else if (c.Changing && at - *c.ChangedAt >= kChangingCaption) {
        c.Changing = false;
    }
    c.Caption = now;
    if (!c.Changing)
        c.Published = now.toStdString();
}

// A changing caption that has stayed the same long enough to go back into the entry.
bool PublishedWindows::ChangingSettled() const
{
    const auto at = std::chrono::steady_clock::now();
    for (const auto& [id, c] : controls_)
        if (c.Changing && at - *c.ChangedAt >= kChangingCaption)
            return true;
    return false;
}

void PublishedWindows::WriteEntry()
{
    if (!writing_)
        return;
    directory::Entry entry{pid_, start_, {}};
    for (std::uint32_t id : topLevels_) {
        Control& top = controls_[id];
        if (!top.Widget)
            continue;
        NoteCaption(top, true);
        entry.Windows.push_back({id, 0, top.ClassName, top.Published, std::nullopt, top.Changing});
        for (std::uint32_t child : top.Children) {
            Control& c = controls_[child];
            if (!c.Widget)
                continue;
            NoteCaption(c, false);
            std::optional<bool> checked;
            if (auto* box = qobject_cast<const QCheckBox*>(c.Widget.data()))
                checked = box->isChecked();
            entry.Windows.push_back({child, id, c.ClassName, c.Published, checked, c.Changing});
        }
    }
    std::string text = directory::Serialize(entry);
    if (text == lastWritten_)
        return;
    if (entry.Windows.empty()) {
        (void)posix::Unlink(directory::EntryPath(folder_, pid_, start_));
    } else if (!directory::Write(folder_, entry)) {
        qCWarning(log::window, "cannot write %s",
                  directory::EntryPath(folder_, pid_, start_).c_str());
        return;
    }
    lastWritten_ = std::move(text);
}

void PublishedWindows::Rewrite()
{
    lastWritten_.clear();
    WriteEntry();
}

} // namespace zentrik::platform
