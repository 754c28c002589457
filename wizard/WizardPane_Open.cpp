/*
 * Turns a chosen file path into the statements that load it, picking them by extension when the
 * wizard commits. The path comes from typing, the recent list or the file dialog, and SetFileName
 * stores it and enables Next. Nothing is opened here: Commit only appends calls to the main block.
 */
#include "wizard/WizardPane_Open.h"

#include <cctype>
#include <initializer_list>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "wizard/WizardDlg.h"

namespace vorn {

// The types listed match the branches in Commit, so a type added here needs a branch there too.
const char* const CWizardPane_Open::kFileFilter =
    "Vorn project files (*.proj, *.mgf)|*.proj;*.mgf|All supported "
    "types|*.proj;*.mgf;*.hff;*.hf2;*.hfz;*.hf2.gz;*.wmf;*.mmf;*.bt;*.ter|";

CWizardPane_Open::CWizardPane_Open() : CWizardPaneStd(kPaneOpen) {
  m_title = "Open project";
  m_settingsKey = "Open";
  m_paneCx = 225;
  m_paneCy = 130;
  m_helpLink = "https://vorn.example.org/help/wizard/open-project.html";
}

void CWizardPane_Open::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  ShowPaneDlg(wizard);
  // Next stays off until SetFileName is called; a name kept from an earlier visit leaves the
  // button alone.
  if (m_fileName.empty()) EnableNext(false);
}

void CWizardPane_Open::SetFileName(const std::string& name) {
  m_fileName = name;
  EnableNext(true);
}

std::vector<std::pair<std::string, std::string>> CWizardPane_Open::GetRecentProjects() {
  std::vector<std::pair<std::string, std::string>> rows;
  WithSettingsTree([&](CVarList& tree) {
    CVarList* mru = nullptr;
    // A missing list leaves the rows empty, and items that are not strings are skipped. Rows keep
    // the order of the stored list.
    if (!tree.GetDataA("MRU", VarID_varlist, &mru) || !mru) return;
    for (int i = 0; i < mru->GetCount(); ++i) {
      CVar* item = mru->At(i);
      std::string path;
      if (item && item->GetType() == VarID_string && item->Get(path)) rows.emplace_back(item->GetName(), path);
    }
  });
  return rows;
}

bool CWizardPane_Open::Browse() {
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFile(true, "", m_fileName, kFileFilter, "", chosen) || chosen.empty())
    return false;
  SetFileName(chosen);
  if (PaneDlg()) PaneDlg()->Exchange(false);
  return true;
}

void CWizardPane_Open::Commit() {
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  // The extension starts at the first dot of the name part: "a.hf2.gz".
  const size_t slash = m_fileName.find_last_of("/\\");
  // Cutting the folder off first keeps its dots out of the search: "maps.v2/a.hf2.gz" gives
  // "HF2.GZ".
  const std::string name = slash == std::string::npos ? m_fileName : m_fileName.substr(slash + 1);
  const size_t dot = name.find('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : ext) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

  // A statement with string arguments set by name (or the first by index).
  auto call = [&](const char* func, std::initializer_list<std::pair<const char*, std::string>> args = {}) {
    CQuillFunc* f = nullptr;
    if (!main->AddFuncCall(func, &f) || !f) return false;
    for (const auto& [arg, value] : args) {
      CVar* var = arg ? f->GetArgs().Find(arg) : f->GetArgs().At(0);
      if (!var || !var->Set<std::string>(value)) return false;
    }
    return true;
  };
  const std::string& file = m_fileName;
  if (ext == "PROJ" || ext == "MGF") {
    call("Project.proj_Open", {{"FileName", file}});
  } else if (ext == "MMF") {
    // The order matters: the current project is freed and a new one initialised before the load.
    // The chain stops at the first call that cannot be built.
    call("Project.proj_Free") && call("Project.proj_Init") && call("Project.proj_LoadMosaic", {{"FileName", file}});
  } else if (ext == "HFF" || ext == "BT" || ext == "TER" || ext == "HF2" || ext == "HFZ" || ext == "HF2.GZ") {
    call("Project.proj_ImportHF", {{"FileName", file}});
  } else if (ext == "WMF") {
    // Loads the file as the map "WM" and then shows that same map, so both names must agree.
    call("Project.proj_Free") && call("Project.proj_Init") &&
        call("Project.proj_LoadMap", {{"FileName", file}, {"MapName", "WM"}}) &&
        call("View.view_ShowMap", {{nullptr, "WM"}});
  } else {
    ReportError("CWizardPane_Open::Commit error:\r\n - unhandled file type");
  }
}

}  // namespace vorn
