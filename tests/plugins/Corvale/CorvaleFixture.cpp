/*
 * Resets the viewer around each test and builds the arguments its functions are called with. The
 * viewer is one object for the whole process, so its state is put back both before and after a
 * test. Vars made here live in m_vars, and callers get plain pointers that stay valid while the
 * list grows, since it holds them by unique_ptr.
 */
#include "CorvaleFixture.h"

namespace vorn::test {

using namespace vorn::corvale;

// The host is set up first and its reports are emptied last, so that nothing the reset reports
// counts against the test.
void CorvaleTest::SetUp() {
  ClientTest::SetUp();
  ResetViewer();
  host.reports.clear();
}

void CorvaleTest::TearDown() {
  // The viewer's buffers belong to this test's host.
  ResetViewer();
  ClientTest::TearDown();
}

void CorvaleTest::ResetViewer() {
  CCorvaleApp& app = App();
  app.Shutdown();
  CCorvaleRenderer& r = app.Renderer();
  // A newly built renderer supplies the default values, so they need not be repeated here.
  const CCorvaleRenderer fresh;
  r.m_shown = fresh.m_shown;
  r.m_modal = fresh.m_modal;
  r.m_ready = fresh.m_ready;
  r.m_frameCounter = fresh.m_frameCounter;
  r.m_nearClip = fresh.m_nearClip;
  r.m_farClip = fresh.m_farClip;
  r.SetCameraPos(fresh.m_camX, fresh.m_camY, fresh.m_camZ, fresh.m_azimuth, fresh.m_elevation);
  r.m_glVersionOverride.clear();
}

FakeVar* CorvaleTest::Buffer(int32_t itemType, int32_t itemSize, const void* data, size_t bytes) {
  auto buf = std::make_unique<FakeVar>(QEV_TYPE_BUFFER);
  buf->block.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + bytes);
  buf->itemSize = itemSize;
  // The count is in whole items: 36 bytes at an item size of 12 give 3. The item size must not be
  // zero.
  buf->nItems = static_cast<int32_t>(bytes / size_t(itemSize));
  buf->itemType = itemType;
  m_vars.push_back(std::move(buf));
  return m_vars.back().get();
}

FakeVar* CorvaleTest::Str(const std::string& text) {
  m_vars.push_back(std::make_unique<FakeVar>(QEV_TYPE_STRING));
  m_vars.back()->text = text;
  return m_vars.back().get();
}

bool CorvaleTest::Call(QevFuncProc proc, std::initializer_list<SCallArg> args) {
  m_vars.push_back(std::make_unique<FakeVar>(QEV_TYPE_BOOL, "rval"));
  m_rval = m_vars.back().get();
  // Not a bool: shows whether the call wrote its result.
  m_rval->value[0] = 0xAA;
  m_vars.push_back(std::make_unique<FakeVar>(QEV_TYPE_VARLIST, "args"));
  FakeVar* list = m_vars.back().get();
  for (const SCallArg& a : args) {
    FakeVar* item = list->Append(std::make_unique<FakeVar>(a.type));
    std::memcpy(item->value, a.bytes.data(), a.bytes.size());
  }
  return proc(m_rval, list);
}

// True only if the call succeeds and also writes true as its result.
bool CorvaleTest::Load(FakeVar* v, FakeVar* f, FakeVar* n) {
  return Call(&ExtLoadMesh, {H(v), H(f), H(n)}) && Result();
}

std::vector<float> CorvaleTest::OwnVertices() const {
  // Three floats per vertex are copied out; without an array the result is empty.
  const SMeshArrays m = R().Mesh();
  return m.vertices ? std::vector<float>(m.vertices, m.vertices + size_t(m.nVertices) * 3) : std::vector<float>{};
}

std::vector<float> CorvaleTest::OwnNormals() const {
  const SMeshArrays m = R().Mesh();
  return m.normals ? std::vector<float>(m.normals, m.normals + size_t(m.nVertices) * 3) : std::vector<float>{};
}

}  // namespace vorn::test
