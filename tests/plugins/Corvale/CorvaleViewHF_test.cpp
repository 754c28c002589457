// The heightfield as a mesh: the project's map, the decimator by name, the
// conversion to pixel units, the camera, and the temporaries.
#include <algorithm>

#include "CorvaleFixture.h"

namespace vorn::test {
namespace {

using namespace vorn::corvale;

// Stands in for the two host functions the heightfield view depends on. Both look at m_hf when
// called, so a test may add the map and the decimator in either order, and a test that adds no map
// hands out a null handle.
class CorvaleViewHFTest : public CorvaleTest {
 protected:
  void SetUp() override {
    CorvaleTest::SetUp();
    host.AddFunction("project.GetMapH", QEV_TYPE_HVAR, {{QEV_TYPE_STRING, "MapName"}},
                     [this](FakeVar* rval, FakeVar* args) {
                       // An unknown name is answered with a null handle while the call itself
                       // still succeeds.
                       FakeVar* map = args->items[0]->text == "HF" ? m_hf : nullptr;
                       std::memcpy(rval->value, &map, sizeof map);
                       return true;
                     });
  }

  // The scale is the world size of one pixel: a 4 by 3 map at scale 10 spans 40 by 30 world units.
  void AddHeightfield(int32_t w, int32_t h, float scale) {
    m_hf = host.AddProjectMap("HF", w, h);
    m_hf->scale = scale;
  }

  // A decimator that writes these world-unit vertices (of that item type)
  // and faces, and answers ok.
  void AddDecimator(std::vector<float> xyz, std::vector<uint32_t> faces, int32_t vertexType = 14, bool ok = true) {
    // The vertices and faces are captured by copy, because the host calls the function after
    // AddDecimator has returned. Adding it again replaces the earlier one, which the test of the
    // failures relies on.
    host.AddFunction(kDecimator, QEV_TYPE_BOOL,
                     {{QEV_TYPE_HVAR, "hHF"}, {QEV_TYPE_HVAR, "hVertBuffer"}, {QEV_TYPE_HVAR, "hFaceBuffer"},
                      {QEV_TYPE_INT, "Flags"}},
                     [=, this](FakeVar* rval, FakeVar* args) {
                       ++m_decimations;
                       EXPECT_EQ(args->items[0]->Get<FakeVar*>(), m_hf);
                       EXPECT_EQ(args->items[3]->Get<int32_t>(), 1);
                       FakeVar* v = args->items[1]->Get<FakeVar*>();
                       FakeVar* f = args->items[2]->Get<FakeVar*>();
                       // Kept for comparing addresses only; the buffers may be gone by the time
                       // TempsFreed() looks.
                       m_temps = {v, f};
                       const int32_t size = vertexType == 14 ? 12 : 24;
                       // Nine coordinates take 9 * 12 / 3 = 36 bytes as floats or 72 as doubles.
                       // The double buffer stays zeroed, since it is refused for its layout and
                       // its values do not matter.
                       v->block.assign(xyz.size() * size / 3, 0);
                       if (vertexType == 14) std::memcpy(v->block.data(), xyz.data(), xyz.size() * 4);
                       v->nItems = int32_t(xyz.size() / 3);
                       v->itemSize = size;
                       v->itemType = vertexType;
                       f->block.resize(faces.size() * 4);
                       std::memcpy(f->block.data(), faces.data(), faces.size() * 4);
                       f->nItems = int32_t(faces.size() / 3);
                       f->itemSize = 12;
                       f->itemType = 106;
                       // The result says true even when ok is false, so the return value alone
                       // carries the failure.
                       rval->value[0] = 1;
                       return ok;
                     });
  }

  // Whether the buffers handed to the decimator are gone.
  bool TempsFreed() const {
    // Looks for the remembered addresses among the host's temporaries. Before the first decimation
    // m_temps is empty and the answer is true.
    for (const auto& item : const_cast<CorvaleViewHFTest*>(this)->host.Temp().items)
      if (std::find(m_temps.begin(), m_temps.end(), item.get()) != m_temps.end()) return false;
    return true;
  }

  FakeVar* m_hf = nullptr;
  int m_decimations = 0;
  std::vector<FakeVar*> m_temps;
};

// The decimator is present, so a count of zero shows that the missing map stopped the call. The
// export is called without a result variable; its return value is the answer.
TEST_F(CorvaleViewHFTest, WithoutAHeightfieldItFailsSilently) {
  AddDecimator({0, 0, 0}, {0, 0, 0});
  EXPECT_FALSE(ExtViewHF(nullptr, nullptr));
  EXPECT_EQ(m_decimations, 0);
  EXPECT_TRUE(host.reports.empty());
  EXPECT_TRUE(s_boxes.empty());
}

TEST_F(CorvaleViewHFTest, AHeightfieldWithoutPixelsIsReportedInABox) {
  AddHeightfield(0, 0, 1);
  AddDecimator({0, 0, 0}, {0, 0, 0});
  // The call counts as handled once the box has been shown, hence true although no mesh was made.
  EXPECT_TRUE(ExtViewHF(nullptr, nullptr));
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text, "The heightfield is not initialised!");
  EXPECT_EQ(s_boxes[0].style & 0x10u, 0x10u);
  EXPECT_EQ(m_decimations, 0);
}

TEST_F(CorvaleViewHFTest, WithoutTheDecimatorItFailsWithoutAMessage) {
  AddHeightfield(4, 3, 10);
  const size_t temps = host.TempCount();
  EXPECT_FALSE(ExtViewHF(nullptr, nullptr));
  EXPECT_TRUE(host.reports.empty());
  EXPECT_TRUE(s_boxes.empty());
  // An unchanged count means that buffers made on the way, if there were any, were released again.
  EXPECT_EQ(host.TempCount(), temps);
  EXPECT_FALSE(R().Mesh().loaded);
}

TEST_F(CorvaleViewHFTest, TheMeshIsCentredInPixelsAndTheCameraPlacedOverIt) {
  AddHeightfield(4, 3, 10);
  AddDecimator({0, 0, 0, 40, 0, 10, 20, 30, 50}, {0, 1, 2});
  // No window in this process: everything up to the modal run happens.
  EXPECT_FALSE(ExtViewHF(nullptr, nullptr));
  EXPECT_EQ(m_decimations, 1);
  // Dividing by the scale of 10 gives pixels, then half the map (2, 1.5) is taken off x and y but
  // not z: (40, 0, 10) becomes (4, 0, 1) and then (2, -1.5, 1).
  EXPECT_EQ(OwnVertices(), (std::vector<float>{-2, -1.5f, 0, 2, -1.5f, 1, 0, 1.5f, 5}));
  // The decimator delivers no normals, so these nine floats were computed from the faces.
  EXPECT_EQ(OwnNormals().size(), 9u);
  // The 4 is the map's width in pixels, so the camera stands about 3.08 behind the centre and
  // equally far above it.
  const double l = 4 / 1.3;
  EXPECT_DOUBLE_EQ(R().m_camX, 0);
  EXPECT_DOUBLE_EQ(R().m_camY, -l);
  EXPECT_DOUBLE_EQ(R().m_camZ, l);
  EXPECT_EQ(R().m_azimuth, 0.0f);
  EXPECT_EQ(R().m_elevation, -50.0f);
  EXPECT_EQ(R().m_nearClip, 1.0f);
  EXPECT_EQ(R().m_farClip, 8.0f);
  EXPECT_TRUE(TempsFreed());
  EXPECT_EQ(host.reports,
            std::vector<std::string>{"CCorvaleDlg::Create error:\r\n - no window system to show the viewer in"});
}

TEST_F(CorvaleViewHFTest, FailuresOfTheDecimatorAndItsBuffersFreeTheTemporaries) {
  AddHeightfield(4, 3, 10);
  {
    SCOPED_TRACE("the decimator fails");
    AddDecimator({0, 0, 0, 40, 0, 10, 20, 30, 50}, {0, 1, 2}, 14, false);
    EXPECT_FALSE(ExtViewHF(nullptr, nullptr));
    EXPECT_TRUE(TempsFreed());
    EXPECT_FALSE(R().Mesh().loaded);
  }
  {
    SCOPED_TRACE("double vertices");
    AddDecimator({0, 0, 0, 40, 0, 10, 20, 30, 50}, {0, 1, 2}, 103);
    EXPECT_FALSE(ExtViewHF(nullptr, nullptr));
    EXPECT_TRUE(TempsFreed());
    // Exactly one report also shows that the failing decimator in the block above left none.
    EXPECT_EQ(host.reports, std::vector<std::string>{"CCorvaleDlg::LoadMesh error:\r\n - invalid vertex buffer item time"});
  }
  {
    SCOPED_TRACE("a face beyond the vertices");
    // Removes the report of the double vertices, which is expected there.
    host.reports.clear();
    AddDecimator({0, 0, 0, 40, 0, 10, 20, 30, 50}, {0, 1, 3});
    EXPECT_FALSE(ExtViewHF(nullptr, nullptr));
    EXPECT_TRUE(TempsFreed());
    EXPECT_FALSE(R().Mesh().loaded);
  }
}

// The refusal is silent and the buffers handed to the decimator, if it ran at all, must still be
// released.
TEST_F(CorvaleViewHFTest, WhileTheViewerIsShownTheShownMeshStays) {
  const std::vector<float> shown = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  ASSERT_TRUE(Load(Vertices(shown), Faces({0, 1, 2})));
  R().m_shown = true;
  AddHeightfield(4, 3, 10);
  AddDecimator({0, 0, 0, 40, 0, 10, 20, 30, 50}, {0, 1, 2});
  EXPECT_FALSE(ExtViewHF(nullptr, nullptr));
  EXPECT_EQ(OwnVertices(), shown);
  EXPECT_TRUE(TempsFreed());
  EXPECT_TRUE(host.reports.empty());
  R().m_shown = false;
}

}  // namespace
}  // namespace vorn::test
