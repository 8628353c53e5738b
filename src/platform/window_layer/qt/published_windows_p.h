// The widgets this process publishes as windows: their numbers, classes and captions, kept
// current in the process's directory entry, so other processes find them by class and caption.
#pragma once

#include "platform/window_layer/windows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace zentrik::platform {

// Button captions have no change signal; they are compared this often.
inline constexpr int kCaptionCheckMs = 1000;

// The caption a window or control shows: a top-level widget's title, a button's or edit's text.
QString CaptionOf(const QWidget* widget, bool topLevel);

// Lives on the GUI thread; every call is GUI-thread only.
class PublishedWindows : public QObject {
public:
    struct Control {
        QPointer<QWidget> Widget;
        const QWidget* Key = nullptr; // identity only; never dereferenced
        std::uint32_t Parent = 0;     // 0 for a top-level window
        std::string ClassName;
        std::vector<std::uint32_t> Children; // top-level only, in tab order
        QString Caption;                     // as last looked at
        bool Known = false;                  // `Caption` has been looked at
        // When `Caption` last changed; nothing when it has not since it was published.
        std::optional<std::chrono::steady_clock::time_point> ChangedAt;
        bool Changing = false; // the entry marks the caption as changing
        std::string Published; // the caption the entry holds
        bool Pressed = false;
    };

    // `afterLook` runs after every look at the captions, once a second while windows are
    // published.
    explicit PublishedWindows(std::function<void()> afterLook, QObject* parent = nullptr);

    // From now on the entry is written in `folder` for the process `pid` started at `start`;
    // until the first call nothing is written.
    void WriteIn(const std::filesystem::path& folder, pid_t pid, std::uint64_t start);

    HWND Publish(QWidget* top, const QString& className);
    void Unpublish(QWidget* top);
    // The number of a published widget; 0 when it is not published.
    std::uint32_t IdOf(const QWidget* widget) const;
    HWND Handle(std::uint32_t id) const { return HWND{pid_, start_, id}; }
    // The control with this number while its widget lives; null otherwise.
    Control* Find(std::uint32_t id);
    bool Empty() const { return topLevels_.empty(); }

    // Whether the entry has been written with some window in it.
    bool EntryWritten() const { return !lastWritten_.empty(); }
    // Writes the entry whether or not it looks the same as the last one written.
    void Rewrite();

    void WriteEntry();
    void RescanAll();
    bool ControlsGone() const;
    bool CaptionsChanged() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // With `driven`, the program's own once-a-second tick calls LookAtCaptions and the timer
    // stays off; without, the timer looks (while a window is published).
    void SetDriven(bool driven);
    void LookAtCaptions();

private:
    void RemoveTopLevel(std::uint32_t id);
    void Rescan(std::uint32_t topId);
    void ScheduleRescan();
    void NoteCaption(Control& c, bool topLevel);
    bool ChangingSettled() const;

    std::filesystem::path folder_;
    pid_t pid_ = 0;
    std::uint64_t start_ = 0;
    bool writing_ = false;

    std::map<std::uint32_t, Control> controls_;
    std::vector<std::uint32_t> topLevels_;
    std::uint32_t nextId_ = 1;
    QTimer captionTimer_;
    std::function<void()> afterLook_;
    bool driven_ = false;
    bool rescanPending_ = false;
    std::string lastWritten_;
};

} // namespace zentrik::platform
