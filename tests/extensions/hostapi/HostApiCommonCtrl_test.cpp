// A run-time control's callbacks as a plug-in could reach them: a pointer
// value written into the callbacks list through the host API is never
// called.
#include <gtest/gtest.h>

#include "BoundHostApi.h"
#include "core/VarList.h"
#include "core/commonctrl/CommonCtrl.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

int g_real = 0;
int g_foreign = 0;
void RealCallback(const char*, CCommonCtrl*) { ++g_real; }
void ForeignCode(const char*, CCommonCtrl*) { ++g_foreign; }

TEST(HostApiCommonCtrl, APointerWrittenIntoACallbacksListWithSetValueExIsReportedAndNeverCalled) {
  CHeadlessHost app;
  CInProcessPlugin plugin{"Fixture"};
  CBoundHostApi api{plugin.ID()};
  // The button's type must be registered before the host can create a variable of it.
  ASSERT_TRUE(RegisterCommonCtrlVarTypes());
  QevHVar button = api.var_CreateTemp(VarID_ComUI_Button);
  ASSERT_NE(button, nullptr);
  CCommonCtrl* ctrl = CommonCtrlOf(static_cast<CVar*>(button));
  ASSERT_NE(ctrl, nullptr);
  ASSERT_TRUE(ctrl->AddCallback("BN_CLICKED", RealCallback));
  // Adding the same function twice gives two entries. One is overwritten below while the other
  // stays valid for comparison.
  ASSERT_TRUE(ctrl->AddCallback("BN_CLICKED", RealCallback));
  QevHVar clicked = ctrl->GetCallbacks()->Find("BN_CLICKED");
  ASSERT_NE(clicked, nullptr);

  QevHVar item = api.list_GetItemI(clicked, 1);
  void* foreign = reinterpret_cast<void*>(&ForeignCode);
  // The call takes the address of the value, hence the pointer to a pointer. The write itself
  // succeeds; the entry is only refused when the control fires.
  ASSERT_TRUE(api.var_SetValueEx(item, VarID_voidptr, &foreign));

  // Created only now, so that it holds nothing but what Fire reports.
  CReportCapture rep;
  g_real = g_foreign = 0;
  ctrl->Fire("BN_CLICKED");
  // Entry 0 still runs and entry 1 is skipped, so two entries give one call.
  EXPECT_EQ(g_real, 1);
  EXPECT_EQ(g_foreign, 0);
  EXPECT_EQ(rep.Errors(),
            Msgs({"CCommonCtrl::Fire error:\r\n - 'BN_CLICKED' holds a value that is no registered callback: skipped"}));
  EXPECT_TRUE(api.var_Delete(button));
}

}  // namespace
}  // namespace vorn
