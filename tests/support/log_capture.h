// Collects what the code under test writes to Qt's log while the object lives, so a test can
// check that a failure was explained (and how).
#pragma once

#include <QLoggingCategory>
#include <QString>

#include <mutex>
#include <string>
#include <vector>

namespace zentrik::testing {

class LogCapture {
public:
    LogCapture()
    {
        std::lock_guard lock(Mutex());
        Current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture()
    {
        std::lock_guard lock(Mutex());
        qInstallMessageHandler(previous_);
        Current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "category: message" lines, in order.
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(Mutex());
        return lines_;
    }
    // All lines in one text, for EXPECT_THAT(..., HasSubstr(...)).
    std::string Text() const
    {
        std::string all;
        for (const std::string& line : Lines())
            all += line + "\n";
        return all;
    }
    // The lines that contain `text`.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                out.push_back(line);
        return out;
    }
    int Count(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : Lines())
            n += line.find(part) != std::string::npos;
        return n;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static LogCapture*& Current()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        std::lock_guard lock(Mutex());
        if (LogCapture* capture = Current())
            capture->lines_.push_back(std::string(context.category ? context.category : "default")
                                      + ": " + message.toStdString());
    }

    QtMessageHandler previous_ = nullptr;
    std::vector<std::string> lines_;
};

} // namespace zentrik::testing
