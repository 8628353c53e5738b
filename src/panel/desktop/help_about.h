// Help and About: the help document opened with the desktop's default action, and the About box
// TDlgA.
#pragma once

#include "platform/process/process.h"

#include <QDialog>

#include <filesystem>

class QFrame;
class QLabel;
class QPushButton;

namespace zentrik::panel {

// The maker's web address behind the About box's link.
inline constexpr const char* kMakerAddress = "https://zentrik.org";

// The help document of the program folder, "Clk/Help.hta". An .hta file is an HTML document
// that desktop browsers do not take under that name, so its twin "Clk/Help.html" (the same
// document, installed beside it) is what is opened when it is there.
std::filesystem::path HelpDocument(const std::filesystem::path& programFolder);

class TDlgA final : public QDialog {
    Q_OBJECT
public:
    TDlgA(platform::Launcher& launcher, QWidget* parent);

    QLabel* Label2 = nullptr; // "Version 1.2"
    QLabel* Label3 = nullptr; // "for Windows XP"
    QLabel* Im = nullptr;     // information icons left and right of the version
    QLabel* Im1 = nullptr;
    QLabel* Label6 = nullptr; // the maker's web address
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QFrame* Bevel3 = nullptr;
    QPushButton* OKBtn = nullptr;

    void Label6Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::Launcher& launcher_;
};

} // namespace zentrik::panel
