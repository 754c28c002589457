/*
 * A single pointer drives all four registrations, so passing null withdraws every role before the
 * host is destroyed.
 */
#include "app/ui/GuiHostUi.h"

namespace vorn {

CGuiHostUi::CGuiHostUi() = default;
CGuiHostUi::~CGuiHostUi() = default;

void InstallGuiHostUi(CGuiHostUi* ui) {
  SetHostUi(ui);
  SetMaterialEditor(ui ? &ui->MaterialEditor() : nullptr);
  SetAppWindows(ui ? &ui->AppWindows() : nullptr);
  SetCommandDialogs(ui ? &ui->CommandDialogs() : nullptr);
}

}  // namespace vorn
