// The tools of the main window's menu. Each entry of the menu "Задачи" that
// starts a tool calls one of these members; the tools themselves are not
// wired into the window yet, so each does nothing for now.
#include "ui/frm_main.h"

namespace planset::ui {

// Tip_R: the raster type change over chosen registration files. Not wired
// yet: the entry does nothing.
void FrmMain::StartRasterTypeChange() {}

// Sist: the shift of chosen rasters along X and Y by the offsets in X and Y.
// Not wired yet: the entry does nothing.
void FrmMain::Sist_Sist() {}

// Priv_Text: the export of the control points of chosen registration files
// into a text catalog. Not wired yet: the entry does nothing.
void FrmMain::ExportCatalog() {}

// Iz_Text: the re-registration of rasters from a catalog of old and new
// coordinates. Not wired yet: the entry does nothing.
void FrmMain::ReregisterFromCatalog() {}

}  // namespace planset::ui
