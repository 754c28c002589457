/*
 * The constructor and destructor are defined where the frame, document and diagnostic types are
 * complete, as unique_ptr needs to delete them.
 */
#include "app/ui/GuiRooms.h"

#include "app/VornApp.h"
#include "app/ui/DiagWindows.h"
#include "app/ui/MainFrame.h"
#include "app/ui/VornDoc.h"

namespace vorn {

SGuiRooms::SGuiRooms() = default;
SGuiRooms::~SGuiRooms() = default;

CDiagWindows* SGuiRooms::Diag() {
  if (!diag) {
    CVornApp* app = GetVornApp();
    diag = std::make_unique<CDiagWindows>(app ? &app->Log().GetEventLog() : nullptr);
  }
  return diag.get();
}

}  // namespace vorn
