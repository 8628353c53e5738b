// The skin line of the "Control" page: BBStartMuv with its file dialog OpenDialogSWF, EStrtMuv
// and LabelStrtMuv. Choosing a file puts its path into EStrtMuv and presses Restart, which
// stores it and starts the clock on it; the header movie takes no clicks while the dialog is up.
#pragma once

#include "panel/pages/panel_context.h"

#include <QObject>

class QFileDialog;

namespace zentrik::panel {

// Clock skins first, then any other movie.
inline constexpr const char* kSkinFilter = "ClockSkins (*.ksn);;Movies (*.swf)";

class SkinChooser final : public QObject {
public:
    // Connects its handlers to the form's controls.
    explicit SkinChooser(PanelContext& context);

    void BBStartMuvClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelContext& ctx_;
};

} // namespace zentrik::panel
