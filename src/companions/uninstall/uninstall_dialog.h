// The uninstaller's question: what will be removed, whether the user's settings (and files the
// user added to the program folder) go too, and Remove or Cancel. Published in the window
// directory as "Uninstall" so it can be answered from outside like any dialog of the product.
#pragma once

#include <QDialog>

class QCheckBox;

namespace zentrik::companions {

class UninstallDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Uninstall";

    // `addedFiles` 0 shows no choice about them.
    UninstallDialog(const QString& text, const QString& removeCaption,
                    const QString& settingsFolder, int addedFiles, QWidget* parent = nullptr);

    bool deleteSettings() const;
    bool deleteAddedFiles() const;

private:
    QCheckBox* settings_ = nullptr;
    QCheckBox* added_ = nullptr;
};

} // namespace zentrik::companions
