#pragma once
// The host API families of the three selector values that plug-ins put into
// their argument lists and settings (HostApiSelectors.cpp): filesel (type
// 300, CFileSelector), dirsel (301, CDirSelector) and combosel (302,
// CComboSelector). A null text is stored as the empty text; the combo
// selection is stored as given, whether or not it is one of the options.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_SELECTORS_HANDLERS(H)                                                               \
  H(filesel_InitFS)                                                                                      \
  H(filesel_GetFilename)                                                                                 \
  H(dirsel_InitDS) H(dirsel_GetDirname) H(combosel_InitCS) H(combosel_SetOptions) H(combosel_GetOptions) \
      H(combosel_SetCurSel) H(combosel_GetCurSel)

}  // namespace vorn
