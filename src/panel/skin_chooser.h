// The skin line of the "Control" page: BBStartMuv with its file dialog, EStrtMuv and LabelStrtMuv.
#pragma once

namespace zentrik::panel {

class TWinT1;

class SkinChooser {
public:
    // Connects its handlers to the form's controls.
    explicit SkinChooser(TWinT1& form);

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
