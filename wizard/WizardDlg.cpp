#include "wizard/WizardDlg.h"

#include <atomic>

#include "platform/MsgBox.h"

namespace vorn {

namespace {
std::atomic<IWizardRunner*> g_runner{nullptr};
}  // namespace

std::unique_ptr<CWizardPane> CreateWizardPane(int type) {
  switch (type) {
    case kPaneImport:
      return std::make_unique<CWizardPane_Import>();
    case kPaneExport:
      return std::make_unique<CWizardPane_Export>();
    case kPaneDesign:
      return std::make_unique<CWizardPane_Design>();
    case kPaneDesignParams:
      return std::make_unique<CWizardPane_DesignParams>();
    case kPaneHeightfield:
      return std::make_unique<CWizardPane_HF>();
    default:
      return std::make_unique<CWizardPane>(type);
  }
}

void SetWizardRunner(IWizardRunner* runner) { g_runner.store(runner); }
IWizardRunner* GetWizardRunner() { return g_runner.load(); }

CWizardPane* CWizardDlg::SetFirstPane(int type) {
  m_panes.clear();
  return AddPane(type);
}

CWizardPane* CWizardDlg::AddPane(int type, CWizardPane** out) {
  m_panes.push_back(CreateWizardPane(type));
  if (out) *out = m_panes.back().get();
  return m_panes.back().get();
}

bool CWizardDlg::GetPaneByType(int type, CWizardPane** out) const {
  for (const auto& pane : m_panes)
    if (pane->GetType() == type) {
      if (out) *out = pane.get();
      return true;
    }
  return false;
}

CWizardPane* CWizardDlg::GetPane(int index) const {
  if (index < 0 || index >= GetPaneCount()) return nullptr;
  return m_panes[static_cast<size_t>(index)].get();
}

int CWizardDlg::DoModal() {
  IWizardRunner* runner = g_runner.load();
  return runner ? runner->RunModal(*this) : IDCANCEL;
}

}  // namespace vorn
