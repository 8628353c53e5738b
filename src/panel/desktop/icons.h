// The panel's small pictures, drawn rather than looked up: the icon theme's lookup costs the
// start-up more than all the panel's own work, and drawn pictures are crisp at any scale.
#pragma once

#include <QIcon>

namespace zentrik::panel {

// The window's icon: a small clock face.
QIcon PanelIcon();
// The file buttons' picture: an open folder.
QIcon FolderIcon();
// A round "i", the information sign.
QIcon InformationIcon();
// A round "?", the help sign.
QIcon HelpIcon();

} // namespace zentrik::panel
