// What an installation puts on the machine, as the uninstaller knows it: the files of the
// program folder (relative to it) and, for an installation under a prefix (the program folder
// is <prefix>/lib/zentrik), the launchers, menu entries, icon and metainfo beside it. The
// install rules (cmake/ZentrikInstall.cmake) install exactly these names.
#pragma once

#include <span>
#include <string_view>

namespace zentrik::companions {

// Relative to the program folder: the programs and Clk/'s files as shipped.
std::span<const std::string_view> ShippedProgramFolderFiles();

// Links in <prefix>/bin to programs of the program folder.
std::span<const std::string_view> ShippedLaunchers();

// Relative to <prefix>: desktop entries, the icon, the metainfo, the manual pages and the
// package documents.
std::span<const std::string_view> ShippedDesktopFiles();

// Relative to <prefix>: the folder of the package documents, which is the installation's own
// and goes once it is empty.
std::string_view ShippedDocumentFolder();

} // namespace zentrik::companions
