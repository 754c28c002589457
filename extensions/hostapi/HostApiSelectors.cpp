// The host API families filesel, dirsel and combosel.
#include "extensions/hostapi/HostApiSelectors.h"

#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "extensions/hostapi/HostApiArgs.h"

namespace vorn {

namespace {
const char* Nz(const char* text) { return text ? text : ""; }
}  // namespace

bool ExtFunc_filesel_InitFS(QevHVar hID, QevHVar hFS, bool OpenDialog, const char* FileName, const char* Filter,
                            const char* DefaultFolder, const char* DefaultExt) {
  CFileSelector* fs = HData<CFileSelector>(hFS);
  if (!fs) return false;
  fs->IsOpenDlg = OpenDialog;
  fs->FileName = Nz(FileName);
  fs->FilterStr = Nz(Filter);
  fs->DefaultDir = Nz(DefaultFolder);
  fs->DefaultExt = Nz(DefaultExt);
  return true;
}

const char* ExtFunc_filesel_GetFilename(QevHVar hID, QevHVar hFS) {
  const CFileSelector* fs = HData<CFileSelector>(hFS);
  return fs ? fs->FileName.c_str() : nullptr;
}

bool ExtFunc_dirsel_InitDS(QevHVar hID, QevHVar hDS, const char* Path) {
  CDirSelector* ds = HData<CDirSelector>(hDS);
  if (!ds) return false;
  ds->Path = Nz(Path);
  return true;
}

const char* ExtFunc_dirsel_GetDirname(QevHVar hID, QevHVar hDS) {
  const CDirSelector* ds = HData<CDirSelector>(hDS);
  return ds ? ds->Path.c_str() : nullptr;
}

bool ExtFunc_combosel_InitCS(QevHVar hID, QevHVar hCS, const char* Options, const char* Selection) {
  CComboSelector* cs = HData<CComboSelector>(hCS);
  if (!cs) return false;
  cs->Options = Nz(Options);
  cs->Selection = Nz(Selection);
  return true;
}

bool ExtFunc_combosel_SetOptions(QevHVar hID, QevHVar hCS, const char* Options) {
  CComboSelector* cs = HData<CComboSelector>(hCS);
  if (!cs) return false;
  cs->Options = Nz(Options);
  return true;
}

const char* ExtFunc_combosel_GetOptions(QevHVar hID, QevHVar hCS) {
  const CComboSelector* cs = HData<CComboSelector>(hCS);
  return cs ? cs->Options.c_str() : nullptr;
}

bool ExtFunc_combosel_SetCurSel(QevHVar hID, QevHVar hCS, const char* Selection) {
  CComboSelector* cs = HData<CComboSelector>(hCS);
  if (!cs) return false;
  cs->Selection = Nz(Selection);
  return true;
}

const char* ExtFunc_combosel_GetCurSel(QevHVar hID, QevHVar hCS) {
  const CComboSelector* cs = HData<CComboSelector>(hCS);
  return cs ? cs->Selection.c_str() : nullptr;
}

}  // namespace vorn
