// Test helper: collects the messages of the Qt logging categories while it lives ("category:
// text" per message), so a test can check what a program says on its log.
#pragma once

#include <QLoggingCategory>
#include <QString>

#include <mutex>
#include <string>
#include <vector>

namespace zentrik::testing {

class LogCapture {
public:
    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::Handle))
    {
        std::lock_guard lock(Mutex());
        Current() = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        std::lock_guard lock(Mutex());
        Current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(Mutex());
        return lines_;
    }

    // The lines that contain `text`.
    std::vector<std::string> linesWith(const std::string& text) const
    {
        std::vector<std::string> out;
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                out.push_back(line);
        return out;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        std::lock_guard lock(Mutex());
        if (LogCapture* self = Current())
            self->lines_.push_back(std::string(context.category ? context.category : "") + ": "
                                   + text.toStdString());
    }
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static LogCapture*& Current()
    {
        static LogCapture* current = nullptr;
        return current;
    }

    QtMessageHandler previous_;
    std::vector<std::string> lines_;
};

} // namespace zentrik::testing
