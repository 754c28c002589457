// Corvale's entry: the binding, the registration table and menu item, the
// registered functions and the heightfield as a mesh.
#include <algorithm>
#include <vector>

#include "plugins/Corvale/Corvale.h"
#include "plugins/api/PluginMsgBox.h"
#include "plugins/api/PluginRegister.h"

namespace vorn::corvale {

namespace {

// In registration order.
const SPluginFunc kFunctions[] = {
    {"Corvale.DoModal", "ExtDoModal", QEV_TYPE_BOOL, {}},
    {"Corvale.ShowWnd", "ExtOpenWnd", QEV_TYPE_BOOL, {}},
    {"Corvale.HideWnd", "ExtCloseWnd", QEV_TYPE_BOOL, {}},
    {"Corvale.ToggleWnd", "ExtToggleWnd", QEV_TYPE_BOOL, {}},
    {"Corvale.IsShown", "ExtIsOpen", QEV_TYPE_BOOL, {}},
    {"Corvale.SetCameraPos",
     "ExtSetCameraPos",
     QEV_TYPE_BOOL,
     {{QEV_TYPE_FLOAT, "x"},
      {QEV_TYPE_FLOAT, "y"},
      {QEV_TYPE_FLOAT, "z"},
      {QEV_TYPE_FLOAT, "AzimDeg"},
      {QEV_TYPE_FLOAT, "ElevDeg"}}},
    {"Corvale.SetClipPlanes",
     "ExtSetClipPlanes",
     QEV_TYPE_BOOL,
     {{QEV_TYPE_FLOAT, "NearClip"}, {QEV_TYPE_FLOAT, "FarClip"}}},
    {"Corvale.LoadMesh",
     "ExtLoadMesh",
     QEV_TYPE_BOOL,
     {{QEV_TYPE_HVAR, "hVertBuffer"}, {QEV_TYPE_HVAR, "hFaceBuffer"}, {QEV_TYPE_HVAR, "hNormBuffer"}}},
    {"Corvale.CalcNormals", "ExtCalcNormals", QEV_TYPE_BOOL, {}},
    {"Corvale.ViewHF", "ExtViewHF", QEV_TYPE_VOID, {}},
};

// Without a result variable nothing is written and false comes back, which several exports pass on
// as their own return value.
bool SetBool(QevHVar hRval, bool value) { return hRval && g_ExtAPI.var_SetValueEx(hRval, QEV_TYPE_BOOL, &value); }

// Argument i as a buffer handle: the handle must name a buffer variable.
bool GetBufferArg(const CqList& args, int32_t index, bool mayBeNull, QevHVar& h) {
  h = nullptr;
  if (!args.GetValueI(index, QEV_TYPE_HVAR, &h)) return false;
  // A null handle is accepted only for an optional argument; the caller then sees h as null.
  if (!h) return mayBeNull;
  return g_ExtAPI.var_GetTypeID(h) == QEV_TYPE_BUFFER;
}

// The vertices the decimator wrote, from world units to pixels centred on
// the map. Buffers of another layout are left to LoadMesh to refuse.
void ToPixelUnits(CqBuffer& vertices, int32_t width, int32_t height, float scale) {
  // The loop below steps three floats at a time, so it relies on items of exactly 12 bytes.
  if (g_ExtAPI.buffer_ItemType(vertices.GetHandle()) != QEV_TYPE_VECTOR3F ||
      g_ExtAPI.buffer_ItemSize(vertices.GetHandle()) != 12)
    return;
  float* v = static_cast<float*>(vertices.GetPtr());
  const int32_t n = vertices.nItems();
  if (!v || n <= 0) return;
  const float halfW = float(width) / 2, halfH = float(height) / 2;
  for (float* end = v + size_t(n) * 3; v != end; v += 3) {
    // With a width of 512 and a scale of 2, x = 512 becomes 512 / 2 - 256 = 0, the middle of the
    // map. Heights are scaled but not shifted.
    v[0] = v[0] / scale - halfW;
    v[1] = v[1] / scale - halfH;
    v[2] = v[2] / scale;
  }
}

}  // namespace

CCorvaleApp& TheApp() {
  // Constructed at the first call and kept until the process or module ends.
  static CCorvaleApp app;
  return app;
}

CCorvaleApp::~CCorvaleApp() {
  // ExtShutdown destroys the window; a host that never called it may have
  // no widget application left to destroy it in.
  (void)m_dlg.release();
}

ICorvaleWindow* CCorvaleApp::GetDlg() {
  // A failed creation leaves m_dlg null, so the next call tries again.
  if (!m_dlg) m_dlg = CreateCorvaleWindow(m_renderer);
  return m_dlg.get();
}

bool CCorvaleApp::Shutdown() {
  // The window is closed before the mesh goes, so that it is not left showing freed buffers. Both
  // are released here, which leaves the destructor of the static object nothing to free.
  if (m_dlg && m_renderer.m_shown) m_dlg->Close();
  m_renderer.FreeMesh();
  m_dlg.reset();
  m_renderer.m_created = false;
  return true;
}

// Runs the whole chain: fetch the map, have the decimator fill two local buffers, convert them to
// pixel units, load them, compute normals, aim the camera and show the window modal. False means
// that a step failed or that DoModal returned 0.
bool CCorvaleApp::ViewHF() {
  CqBuffer vertices;
  CqBuffer faces;
  CqMap hf(nullptr);
  if (!hf.Attach(g_ExtAPI.project_GetMap("HF"))) return false;
  const int32_t width = hf.GetWidth(), height = hf.GetHeight();
  // The product is taken in 64 bits because 65536 x 65536 does not fit in 32. An empty map is told
  // to the user and counts as a handled call, hence the true.
  if (int64_t(width) * int64_t(height) == 0) {
    ShowPluginMessageBox("The heightfield is not initialised!", kPluginName, kQevBoxOk | kQevBoxIconError);
    return true;
  }
  CqFunc decimate;
  if (!decimate.GetFunc(kDecimator)) return false;
  // The decimator receives the handles of the two local buffers and writes the mesh into them.
  const QevHVar hHF = hf.GetHandle(), hVert = vertices.GetHandle(), hFace = faces.GetHandle();
  const int32_t always = 1;
  decimate.SetArg(0, QEV_TYPE_HVAR, &hHF);
  decimate.SetArg(1, QEV_TYPE_HVAR, &hVert);
  decimate.SetArg(2, QEV_TYPE_HVAR, &hFace);
  decimate.SetArg(3, QEV_TYPE_INT, &always);
  if (!decimate.Execute(nullptr, nullptr)) return false;
  bool decimated = false;
  if (!decimate.GetResult().GetValueEx(QEV_TYPE_BOOL, &decimated)) return false;

  ToPixelUnits(vertices, width, height, hf.GetHorizScale());
  // LoadMesh makes its own copies, so the local buffers need not outlive this function. It refuses
  // while the viewer is shown, and then ViewHF fails too.
  if (!m_renderer.LoadMesh(hVert, hFace, nullptr)) return false;
  m_renderer.CalcNormals();
  const int32_t side = std::max(width, height);
  // A side of 1300 gives 1000: the camera stands at (0, -1000, 1000), looks along +y and 50
  // degrees down, and has the far plane at 2600. The map centre is about 1414 away, well inside
  // that.
  const double distance = side / 1.3;
  m_renderer.SetCameraPos(0, -distance, distance, 0.0f, -50.0f);
  m_renderer.m_nearClip = 1.0f;
  m_renderer.m_farClip = 2.0f * float(side);
  ICorvaleWindow* dlg = GetDlg();
  return dlg && dlg->DoModal() != 0;
}

bool InitCorvale(QevLookupProc lookup, QevHVar hID) {
  // The binding comes first because the menu call below goes through g_ExtAPI.
  if (!g_ExtAPI.InitAPI(lookup, hID)) return false;
  RegisterPluginFunctions(kFunctions);
  g_ExtAPI.menu_InsertItemEx("ViewHF", kMenuViewHF, false);
  return true;
}

}  // namespace vorn::corvale

using namespace vorn;
using namespace vorn::corvale;

// Every export keeps exceptions on this side of the boundary.
#define CORVALE_GUARD(failure, ...) \
  try {                             \
    __VA_ARGS__                     \
  } catch (...) {                   \
    return failure;                 \
  }

extern "C" {

bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID) { CORVALE_GUARD(false, return InitCorvale(lookup, hID);) }

// With no return value to carry a failure, an exception is swallowed here.
void ExtShutdown(void) {
  try {
    TheApp().Shutdown();
  } catch (...) {
  }
}

bool ExtDoModal(QevHVar hRval, QevHVar) {
  CORVALE_GUARD(false, {
    CCorvaleApp& app = TheApp();
    if (app.IsShown()) {
      // An already shown viewer is not an error of the call: the script gets false as the result
      // while the export itself returns true.
      SetBool(hRval, false);
      return true;
    }
    ICorvaleWindow* dlg = app.GetDlg();
    if (!dlg) return false;
    dlg->DoModal();
    SetBool(hRval, true);
    return true;
  })
}

// Opening a shown viewer simply answers true. Otherwise the result is set to false before the
// window is made, so a creation that fails or throws leaves a defined answer behind.
bool ExtOpenWnd(QevHVar hRval, QevHVar) {
  CORVALE_GUARD(false, {
    CCorvaleApp& app = TheApp();
    if (app.IsShown()) return SetBool(hRval, true);
    SetBool(hRval, false);
    ICorvaleWindow* dlg = app.GetDlg();
    if (!dlg) return false;
    // The caller learns whether the renderer started.
    SetBool(hRval, dlg->OpenModeless());
    return true;
  })
}

// Uses ExistingDlg, not GetDlg, so that closing does not create a window. The result is true even
// when nothing was open.
bool ExtCloseWnd(QevHVar hRval, QevHVar) {
  CORVALE_GUARD(false, {
    CCorvaleApp& app = TheApp();
    if (app.IsShown() && app.ExistingDlg()) app.ExistingDlg()->Close();
    SetBool(hRval, true);
    return true;
  })
}

// The shown state picks the direction: a shown viewer is closed and Close's answer returned,
// otherwise the window is made if needed and opened modeless.
bool ExtToggleWnd(QevHVar, QevHVar) {
  CORVALE_GUARD(false, {
    CCorvaleApp& app = TheApp();
    if (app.IsShown() && app.ExistingDlg()) return app.ExistingDlg()->Close();
    ICorvaleWindow* dlg = app.GetDlg();
    if (!dlg) return false;
    dlg->OpenModeless();
    return true;
  })
}

bool ExtIsOpen(QevHVar hRval, QevHVar) { CORVALE_GUARD(false, return SetBool(hRval, TheApp().IsShown());) }

// The five values are read before one is applied, so a missing or unconvertible argument leaves
// the camera as it was. The last two are angles in degrees.
bool ExtSetCameraPos(QevHVar hRval, QevHVar hArgs) {
  CORVALE_GUARD(false, {
    CqList args;
    float v[5] = {};
    if (!args.Attach(hArgs)) return false;
    for (int32_t i = 0; i < 5; ++i)
      if (!args.GetValueI(i, QEV_TYPE_FLOAT, &v[i])) return false;
    TheApp().Renderer().SetCameraPos(v[0], v[1], v[2], v[3], v[4]);
    return SetBool(hRval, true);
  })
}

// Both planes are read before either is stored. A shown window rebuilds its projection at once,
// since the projection matrix keeps the planes it was built with; a closed viewer just remembers
// them.
bool ExtSetClipPlanes(QevHVar hRval, QevHVar hArgs) {
  CORVALE_GUARD(false, {
    CqList args;
    float nearClip = 0, farClip = 0;
    if (!args.Attach(hArgs) || !args.GetValueI(0, QEV_TYPE_FLOAT, &nearClip) ||
        !args.GetValueI(1, QEV_TYPE_FLOAT, &farClip))
      return false;
    CCorvaleApp& app = TheApp();
    app.Renderer().m_nearClip = nearClip;
    app.Renderer().m_farClip = farClip;
    if (app.IsShown() && app.ExistingDlg()) app.ExistingDlg()->ApplyPerspective();
    SetBool(hRval, true);
    return true;
  })
}

// Vertices and faces are required, normals may be null. A wrong argument fails the call itself,
// while a mesh that LoadMesh refuses gives a successful call with a false result.
bool ExtLoadMesh(QevHVar hRval, QevHVar hArgs) {
  CORVALE_GUARD(false, {
    CqList args;
    QevHVar hVert = nullptr, hFace = nullptr, hNorm = nullptr;
    if (!args.Attach(hArgs) || !GetBufferArg(args, 0, false, hVert) || !GetBufferArg(args, 1, false, hFace) ||
        !GetBufferArg(args, 2, true, hNorm))
      return false;
    return SetBool(hRval, TheApp().Renderer().LoadMesh(hVert, hFace, hNorm));
  })
}

// Without a loaded mesh the result is false.
bool ExtCalcNormals(QevHVar hRval, QevHVar) {
  CORVALE_GUARD(false, return SetBool(hRval, TheApp().Renderer().CalcNormals());)
}

// Writes no result variable, in keeping with its void registration.
bool ExtViewHF(QevHVar, QevHVar) { CORVALE_GUARD(false, return TheApp().ViewHF();) }

}  // extern "C"
