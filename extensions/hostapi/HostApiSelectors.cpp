// The host API families filesel, dirsel and combosel.
#include "extensions/hostapi/HostApiSelectors.h"

#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "extensions/hostapi/HostApiArgs.h"

namespace vorn {

namespace {
// Building or assigning a std::string from a null pointer is undefined, so texts from plug-ins
// pass through here before they are stored.
const char* Nz(const char* text) { return text ? text : ""; }
}  // namespace

// (entry, selector class, text member): the entries that read one text of a
// selector, and those that set one.
#define VORN_SELECTOR_TEXT_GETTERS(X)             \
  X(filesel_GetFilename, CFileSelector, FileName) \
  X(dirsel_GetDirname, CDirSelector, Path)        \
  X(combosel_GetOptions, CComboSelector, Options) \
  X(combosel_GetCurSel, CComboSelector, Selection)
// The file name has no row here because InitFS sets it together with the other dialog fields;
// dirsel_InitDS is a plain setter, as it fills one member only.
#define VORN_SELECTOR_TEXT_SETTERS(X)             \
  X(dirsel_InitDS, CDirSelector, Path)            \
  X(combosel_SetOptions, CComboSelector, Options) \
  X(combosel_SetCurSel, CComboSelector, Selection)

// The text returned is the selector's own, not a copy: it holds until that member is set again or
// the selector is freed. Null means that the handle yields no selector of type T.
#define VORN_SELECTOR_GET(id, T, member)                     \
  const char* ExtFunc_##id(QevHVar hID, QevHVar hSelector) { \
    const T* selector = HData<T>(hSelector);                 \
    return selector ? selector->member.c_str() : nullptr;    \
  }
// Replaces one member and leaves the others, so combosel_SetOptions keeps the current selection
// even if the new options lack it.
#define VORN_SELECTOR_SET(id, T, member)                                \
  bool ExtFunc_##id(QevHVar hID, QevHVar hSelector, const char* text) { \
    T* selector = HData<T>(hSelector);                                  \
    if (!selector) return false;                                        \
    selector->member = Nz(text);                                        \
    return true;                                                        \
  }
VORN_SELECTOR_TEXT_GETTERS(VORN_SELECTOR_GET)
VORN_SELECTOR_TEXT_SETTERS(VORN_SELECTOR_SET)
#undef VORN_SELECTOR_GET
#undef VORN_SELECTOR_SET
#undef VORN_SELECTOR_TEXT_GETTERS
#undef VORN_SELECTOR_TEXT_SETTERS

bool ExtFunc_filesel_InitFS(QevHVar hID, QevHVar hFS, bool OpenDialog, const char* FileName, const char* Filter,
                            const char* DefaultFolder, const char* DefaultExt) {
  CFileSelector* fs = HData<CFileSelector>(hFS);
  if (!fs) return false;
  // Each call overwrites all five fields; a null argument clears its field instead of keeping the
  // earlier value.
  fs->IsOpenDlg = OpenDialog;
  fs->FileName = Nz(FileName);
  fs->FilterStr = Nz(Filter);
  fs->DefaultDir = Nz(DefaultFolder);
  fs->DefaultExt = Nz(DefaultExt);
  return true;
}

bool ExtFunc_combosel_InitCS(QevHVar hID, QevHVar hCS, const char* Options, const char* Selection) {
  CComboSelector* cs = HData<CComboSelector>(hCS);
  if (!cs) return false;
  // Both texts are replaced together, with no check of one against the other.
  cs->Options = Nz(Options);
  cs->Selection = Nz(Selection);
  return true;
}

}  // namespace vorn
