// Point writes through the tile in hand of a mosaic against SetPixel on a
// twin: pixels, tile files, modified flags, range and unified scale.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "calc/heightfield/HFTestUtil.h"
#include "maps/MosaicMap.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Applies one list of writes to two equal mosaics, through CFloatPoints on one and through
// SetPixel on the other, and expects no difference in memory or on disk. Both are saved, scaled
// and given a valid range first, so that the effect of the writes on that state can be seen. The
// whole sequence runs without and with wrapping.
class CalcWalkMosaicTest : public HFTest {
 protected:
  // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
  // string, so callers must check for that before comparing: two missing files would look equal.
  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static CMosaicMap* Tiles(CMapWrap& m) {
    CMosaicMap* mm = nullptr;
    EXPECT_TRUE(m.GetMosaicMap(&mm));
    return mm;
  }
};

// An 11 x 7 mosaic of 4 x 4 tiles (partial tiles on the right and bottom):
// writes leave tile (2, 0) read only and (0, 1) untouched, come back to a
// tile after leaving it, and cross the edges (wrapped, or refused).
TEST_F(CalcWalkMosaicTest, WritesThroughTheHeldTileLeaveTheMosaicAsSetPixelDoes) {
  struct SOp {
    bool add;
    int x, y;
    float v;
  };
  // The tiles written are (0, 0), (1, 0), (0, 0) again, (2, 1) and (1, 1). When wrapping, (-1, 5)
  // lands on (10, 5), (9, -1) on (9, 6) and (13, 9) on (2, 2); otherwise these three are refused.
  const std::vector<SOp> ops = {
      {false, 1, 1, 5.5f}, {true, 2, 3, -1.25f},  {true, 5, 0, 3.0f},  {false, 1, 2, 7.0f},   {true, 10, 6, 2.0f},
      {true, -1, 5, 4.0f}, {false, 9, -1, -3.0f}, {true, 13, 9, 1.5f}, {false, 4, 5, 100.0f}, {true, 6, 4, -0.5f},
  };
  const auto height = [](int x, int y) { return float(x * 3 + y * 5 % 7) * 0.25f; };
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrap" : "no wrap");
    CMapWrap held, twin;
    Mosaic(held, 11, 7, 4, height, wrap);
    Mosaic(twin, 11, 7, 4, height, wrap);
    CMosaicMap *mh = Tiles(held), *mt = Tiles(twin);
    ASSERT_TRUE(mh && mt);
    ASSERT_TRUE(held.SaveMosaic(false));
    ASSERT_TRUE(twin.SaveMosaic(false));
    float mn = 0, mx = 0;
    ASSERT_TRUE(mh->UnifyMosaicScale_HF(&mn, &mx));
    ASSERT_TRUE(mt->UnifyMosaicScale_HF(&mn, &mx));
    // Asking for the range makes it valid, without which the later check that writes invalidate it
    // would prove nothing.
    ASSERT_TRUE(held.GetMinMaxAlt(mn, mx));
    ASSERT_TRUE(twin.GetMinMaxAlt(mn, mx));
    ASSERT_TRUE(held.IsMinMaxValid());
    {
      CReportCapture rep;
      CCalcRun run("calc_test");
      ASSERT_TRUE(run.TakeBusy(&held, "busy"));
      CFloatPoints pts(held, run.BusyOf(&held), true);
      float r = 0;
      ASSERT_TRUE(pts.Get(9, 1, r));  // a read holds (2, 0) without writing it
      for (const SOp& op : ops) {
        SCOPED_TRACE(testing::Message() << op.x << "," << op.y);
        const bool a = op.add ? pts.Add(op.x, op.y, op.v) : pts.Set(op.x, op.y, op.v);
        float v = 0;
        bool b = false;
        if (!op.add) {
          // SetPixel has no adding form, so an add is a read, a sum and a write; b stays false
          // when the read is refused.
          b = twin.SetPixel(op.x, op.y, &op.v);
        } else if (twin.GetPixel(op.x, op.y, &v)) {
          v += op.v;
          b = twin.SetPixel(op.x, op.y, &v);
        }
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, wrap || (op.x >= 0 && op.x < 11 && op.y >= 0 && op.y < 7));
      }
      // Checked while pts is still alive: the range must not wait for the accessor to end before
      // it becomes invalid.
      EXPECT_FALSE(held.IsMinMaxValid());
    }
    EXPECT_EQ(Pixels(held), Pixels(twin));
    EXPECT_FALSE(mh->HasUnifiedScale());
    EXPECT_EQ(held.IsMinMaxValid(), twin.IsMinMaxValid());
    EXPECT_EQ(Modified(held), Modified(twin));
    for (int ty = 0; ty < 2; ++ty)
      for (int tx = 0; tx < 3; ++tx) {
        SCOPED_TRACE(testing::Message() << "tile " << tx << "," << ty);
        EXPECT_EQ(mh->GetTilePtrXY(tx, ty)->IsModified(), mt->GetTilePtrXY(tx, ty)->IsModified());
      }
    EXPECT_FALSE(mh->GetTilePtrXY(2, 0)->IsModified());
    EXPECT_FALSE(mh->GetTilePtrXY(0, 1)->IsModified());
    EXPECT_TRUE(mh->GetTilePtrXY(0, 0)->IsModified());
    float hmn = 0, hmx = 0, tmn = 0, tmx = 0;
    // Heights start at 9 or less, and the list sets (4, 5) to 100, so a range left over from
    // before the writes would be wrong.
    ASSERT_TRUE(held.GetMinMaxAlt(hmn, hmx));
    ASSERT_TRUE(twin.GetMinMaxAlt(tmn, tmx));
    EXPECT_EQ(hmn, tmn);
    EXPECT_EQ(hmx, tmx);
    ASSERT_TRUE(held.SaveMosaic(false));
    ASSERT_TRUE(twin.SaveMosaic(false));
    // Covers all six tiles, so the files of the two unwritten ones are compared as well.
    for (int ty = 0; ty < 2; ++ty)
      for (int tx = 0; tx < 3; ++tx) {
        std::string fh, ft;
        ASSERT_TRUE(mh->GetTileName(tx, ty, fh));
        ASSERT_TRUE(mt->GetTileName(tx, ty, ft));
        const std::string bh = FileBytes(fh);
        EXPECT_FALSE(bh.empty()) << fh;
        EXPECT_EQ(bh, FileBytes(ft)) << fh;
      }
  }
}

}  // namespace
}  // namespace vorn
