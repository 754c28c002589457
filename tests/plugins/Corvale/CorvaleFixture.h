#pragma once
// Corvale's code linked into the test, bound to the client library's fake
// host (tests/plugins/api/FakeHost.h). Buffers are fake host variables the
// test owns; the registered functions are called as the host calls them,
// with a result variable and an argument list.
//
//   FakeVar* v = Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
//   FakeVar* f = Faces({0, 1, 2});
//   EXPECT_TRUE(Call(&ExtLoadMesh, {H(v), H(f), H(nullptr)}));
//   EXPECT_TRUE(Result());
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Corvale/Corvale.h"
#include "plugins/api/FakeHost.h"

namespace vorn::test {

// One argument of a call: its type id and value bytes.
struct SCallArg {
  int32_t type;
  std::vector<unsigned char> bytes;
};
inline SCallArg H(FakeVar* v) {
  SCallArg a{QEV_TYPE_HVAR, std::vector<unsigned char>(sizeof v)};
  std::memcpy(a.bytes.data(), &v, sizeof v);
  return a;
}
inline SCallArg F(float f) {
  SCallArg a{QEV_TYPE_FLOAT, std::vector<unsigned char>(sizeof f)};
  std::memcpy(a.bytes.data(), &f, sizeof f);
  return a;
}

class CorvaleTest : public ClientTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static corvale::CCorvaleApp& App() { return corvale::TheApp(); }
  static corvale::CCorvaleRenderer& R() { return corvale::TheApp().Renderer(); }
  // Back to the state of a freshly loaded plug-in: no window, no mesh,
  // the default camera and clips.
  static void ResetViewer();

  // A buffer of n items of that size and type id (0: sized only).
  FakeVar* Buffer(int32_t itemType, int32_t itemSize, const void* data, size_t bytes);
  FakeVar* Vertices(const std::vector<float>& xyz) { return Buffer(14, 12, xyz.data(), xyz.size() * 4); }
  FakeVar* Faces(const std::vector<uint32_t>& indices) { return Buffer(106, 12, indices.data(), indices.size() * 4); }
  FakeVar* Str(const std::string& text);

  // Calls an export with a fresh bool result and these arguments.
  bool Call(QevFuncProc proc, std::initializer_list<SCallArg> args = {});
  bool Result() const { return m_rval->Get<bool>(); }
  // Whether the last call set its result.
  bool ResultSet() const { return m_rval->Get<uint8_t>() != 0xAA; }

  // Loads the mesh through "Corvale.LoadMesh"; its result.
  bool Load(FakeVar* v, FakeVar* f, FakeVar* n = nullptr);
  // The own copies as plain arrays.
  std::vector<float> OwnVertices() const;
  std::vector<float> OwnNormals() const;

  std::deque<std::unique_ptr<FakeVar>> m_vars;
  FakeVar* m_rval = nullptr;
};

}  // namespace vorn::test
