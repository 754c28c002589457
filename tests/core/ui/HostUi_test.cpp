// The window services without windows, and the installed GUI's in their place.
#include "core/ui/HostUi.h"

#include <gtest/gtest.h>

#include <string>

#include "core/progress/ProgressDlg.h"

namespace vorn {
namespace {

TEST(HostUi, WithoutAGuiEveryServiceAnswersAsAProgramWithoutWindows) {
  CHostUiCall ui;
  EXPECT_FALSE(ui->HasView());
  EXPECT_FALSE(ui->HasDocument());
  EXPECT_FALSE(ui->ShowMap("HF", true, false));
  EXPECT_FALSE(ui->RedrawBufferThreadProc());
  std::string chosen = "unchanged";
  EXPECT_FALSE(ui->ChooseSaveAsPath("Save project as...", "Vorn project files (*.proj)|*.proj|", chosen));
  EXPECT_FALSE(ui->ChooseFile(true, "", "/x", "All files (*.*)|*.*|", "", chosen));
  EXPECT_FALSE(ui->ChooseFolder("/x", chosen));
  EXPECT_EQ(chosen, "unchanged");
  CCalcProgress_dlg dlg;
  EXPECT_EQ(ui->CreateProgressDlgView(dlg), nullptr);
}

class CViewOnly : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
};

TEST(HostUi, TheInstalledObjectAnswersUntilItIsRemoved) {
  CViewOnly gui;
  SetHostUi(&gui);
  EXPECT_TRUE(CHostUiCall()->HasView());
  EXPECT_FALSE(CHostUiCall()->HasDocument()) << "what it does not override keeps the headless answer";
  SetHostUi(nullptr);
  EXPECT_FALSE(CHostUiCall()->HasView());
}

}  // namespace
}  // namespace vorn
