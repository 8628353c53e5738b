#include "panel_fixture.h"

#include <QApplication>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zentrik::panel::testing {

namespace fs = std::filesystem;

std::vector<std::pair<unsigned, unsigned>> Timeline::Tones() const
{
    std::vector<std::pair<unsigned, unsigned>> out;
    for (const Event& e : events)
        if (e.kind == Event::Tone)
            out.emplace_back(e.a, e.b);
    return out;
}

std::vector<unsigned> Timeline::Pauses() const
{
    std::vector<unsigned> out;
    for (const Event& e : events)
        if (e.kind == Event::Pause)
            out.push_back(e.a);
    return out;
}

PanelTest::PanelTest()
{
    app_ = root_ / "app";
    settingsFolder_ = root_ / "config" / "Zentrik";
    fs::create_directories(app_ / "Clk");
    clock_.Set(2026, 12, 13, 4, 5, 6);
}

PanelTest::~PanelTest()
{
    form_.reset();
}

PanelServices PanelTest::Services()
{
    PanelServices s;
    s.ProgramFolder = app_;
    s.SettingsFolder = settingsFolder_;
    s.Launcher = &launcher_;
    s.Time = &clock_;
    s.Sleeper = &timeline_;
    s.Tones = &timeline_;
    s.Remote = &remote_;
    s.Dialogs = &dialogs_;
    s.Formats = formats_;
    s.STimeFormat = sTimeFormat_;
    return s;
}

TWinT1& PanelTest::MakeForm()
{
    form_ = std::make_unique<TWinT1>(Services());
    return *form_;
}

void PanelTest::WriteIni(const std::string& text) const
{
    fs::create_directories(settingsFolder_);
    std::ofstream(IniPath(), std::ios::binary) << text;
}

std::string PanelTest::ReadIni() const
{
    return zentrik::testing::ReadBytes(IniPath());
}

namespace {
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

std::optional<std::string> PanelTest::IniValue(const std::string& section,
                                               const std::string& key) const
{
    std::istringstream in(ReadIni());
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[') {
            current = Lower(line.substr(1, line.find(']') - 1));
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos && current == Lower(section)
            && Lower(line.substr(0, eq)) == Lower(key))
            return line.substr(eq + 1);
    }
    return std::nullopt;
}

std::vector<std::string> PanelTest::IniKeys() const
{
    std::vector<std::string> keys;
    std::istringstream in(ReadIni());
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.size() > 1 && line.front() == '[') {
            current = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            keys.push_back(current + "/" + line.substr(0, eq));
    }
    return keys;
}

} // namespace zentrik::panel::testing

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private runtime folder: the atoms and window directory of these tests stay out of the
    // session's.
    const fs::path runtime =
        fs::temp_directory_path() / ("dialdeck-forms-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    std::error_code ec;
    fs::remove_all(runtime, ec);
    return rc;
}
