/*
 * Exposes a MovieWidget to Qt accessibility as a grouping whose children are the buttons the movie
 * drew in its last render, in the order Player::Buttons lists them. MovieAccessibleFactory creates
 * the MovieAccessible for the widget. MovieAccessible creates a MovieButtonAccessible for each
 * button id the first time it is asked for one, registers it with Qt and keeps its registry id, so
 * the same id yields the same interface from render to render. Every query reads Buttons() again,
 * so counts, names and rectangles follow the frame on screen. Pressing goes through
 * MovieWidget::pressButton, which queues the command and dispatches it.
 */
#include "movie/qt/movie_accessible_p.h"

#include "movie/qt/movie_widget.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QtMath>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zentrik::movie {
namespace {

// Searches the buttons of the last render in order, so the first button with this id wins. Returns
// nullopt when the widget is gone or no button carries the id.
std::optional<MovieButton> FindButton(MovieWidget* widget, const std::string& id)
{
    if (widget == nullptr)
        return std::nullopt;
    for (MovieButton& b : widget->player().Buttons())
        if (b.Id == id)
            return std::move(b);
    return std::nullopt;
}

// One of the movie's buttons. It holds no place of its own: name and place are read from the
// movie each time, so a button the movie hid or moved is reported as it is now.
class MovieButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The parent is held by its registry id rather than by pointer, so parent() returns null once
    // Qt has deleted that interface.
    MovieButtonAccessible(QAccessible::Id parent, MovieWidget* widget, std::string id)
        : parent_(parent), widget_(widget), id_(std::move(id))
    {}

    // The QPointer turns null when the MovieWidget is destroyed, which makes the button invalid
    // from then on.
    bool isValid() const override { return widget_ != nullptr; }
    // A button has no QObject behind it; MovieAccessible::indexOfChild relies on this to turn away
    // interfaces that are not buttons.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QAccessibleInterface* p = parent();
        return p != nullptr ? p->window() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::accessibleInterface(parent_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        // Only the name is answered; the movie gives a button no description, value or help text.
        if (t != QAccessible::Name)
            return {};
        const std::optional<MovieButton> b = FindButton(widget_, id_);
        return b ? QString::fromStdString(b->Name) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    // Returns an empty rectangle while the button is missing from the last render.
    QRect rect() const override
    {
        const std::optional<MovieButton> b = FindButton(widget_, id_);
        if (!b)
            return {};
        // The movie's boxes are in device pixels of the widget.
        const qreal dpr = widget_->devicePixelRatioF();
        // Rounds outward so the whole device box is covered: at ratio 1.5, X 3 and Width 10 give
        // left floor(2) = 2 and right ceil(13 / 1.5 = 8.67) − 1 = 8. The −1 is needed because a
        // QRect built from two points includes both corners.
        const QRect local(QPoint(qFloor(b->Box.X / dpr), qFloor(b->Box.Y / dpr)),
                          QPoint(qCeil((b->Box.X + b->Box.Width) / dpr) - 1,
                                 qCeil((b->Box.Y + b->Box.Height) / dpr) - 1));
        return local.translated(widget_->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        // A button that is not in the last render reports invisible, with no other flags.
        if (widget_ == nullptr || !FindButton(widget_, id_)) {
            s.invisible = true;
            return s;
        }
        if (!widget_->isVisible())
            s.invisible = true;
        if (!widget_->isEnabled())
            s.disabled = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // Does nothing while the widget is disabled, which state() reports as disabled.
        if (action == pressAction() && widget_ != nullptr && widget_->isEnabled())
            widget_->pressButton(id_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAccessible::Id parent_;
    QPointer<MovieWidget> widget_;
    std::string id_;
};

class MovieAccessible final : public QAccessibleWidget {
public:
    explicit MovieAccessible(MovieWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping)
    {}

    // The buttons' interfaces belong to Qt's registry; they go with the widget's.
    ~MovieAccessible() override
    {
        // Deletes only what is still in the registry; Qt may already have removed some of these
        // ids.
        for (const auto& [id, child] : children_)
            QAccessible::deleteAccessibleInterface(child);
    }

    int childCount() const override { return static_cast<int>(current().size()); }

    QAccessibleInterface* child(int index) const override
    {
        // Buttons are numbered by their place in the current paint order, so an index can point to
        // another button after a render.
        const std::vector<MovieButton> buttons = current();
        if (index < 0 || index >= static_cast<int>(buttons.size()))
            return nullptr;
        return childFor(buttons[static_cast<std::size_t>(index)].Id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Rejects interfaces that have a QObject, since buttons never do.
        if (child == nullptr || child->object() != nullptr)
            return -1;
        const std::vector<MovieButton> buttons = current();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            auto it = children_.find(buttons[i].Id);
            if (it != children_.end() && QAccessible::accessibleInterface(it->second) == child)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The topmost button under the point takes it, as it takes a click.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const std::vector<MovieButton> buttons = current();
        // Goes from the topmost button down, so overlapping buttons resolve the same way as
        // Player::Click.
        for (auto b = buttons.rbegin(); b != buttons.rend(); ++b) {
            QAccessibleInterface* c = childFor(b->Id);
            if (c != nullptr && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

private:
    MovieWidget* movieWidget() const { return static_cast<MovieWidget*>(widget()); }

    std::vector<MovieButton> current() const { return movieWidget()->player().Buttons(); }

    // The same interface for a button every time it is asked for, so assistive technology can
    // hold on to it.
    QAccessibleInterface* childFor(const std::string& id) const
    {
        // Reuses the registered interface when it exists. When the id was never seen, or Qt has
        // deleted its interface, a new one is made and its registry id replaces the old entry.
        auto it = children_.find(id);
        if (it != children_.end())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second))
                return known;
        auto* child = new MovieButtonAccessible(
            QAccessible::uniqueId(const_cast<MovieAccessible*>(this)), movieWidget(), id);
        children_[id] = QAccessible::registerAccessibleInterface(child);
        return child;
    }

    // Mutable because Qt's const queries fill it lazily. Buttons that leave the movie keep their
    // entry until the destructor.
    mutable std::map<std::string, QAccessible::Id> children_;
};

} // namespace

// Returns null for any other class name or for a non-widget object, which leaves that object to
// other factories.
QAccessibleInterface* MovieAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(MovieWidget::staticMetaObject.className()) && object != nullptr
        && object->isWidgetType())
        return new MovieAccessible(static_cast<MovieWidget*>(object));
    return nullptr;
}

} // namespace zentrik::movie
