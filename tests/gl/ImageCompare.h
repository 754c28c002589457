#pragma once
// A rendered frame against its reference image: equal in size, and every
// channel of every pixel (red, green, blue, alpha) within a tolerance. On a
// mismatch the actual frame and the difference (each channel's absolute
// difference, scaled so that small ones show) are written beside each
// other as <outDir>/<name>.actual.png and <outDir>/<name>.diff.png.
#include <QImage>

#include <string>

namespace vorn {

struct SImageCompare {
  bool same = false;
  int worst = 0;        // the largest channel difference
  int differing = 0;    // pixels with a channel beyond the tolerance
  std::string message;  // what differs and where the files went
};

SImageCompare CompareWithReference(const QImage& actual, const QImage& reference, int tolerance,
                                   const std::string& outDir, const std::string& name);

// The folder for the failure images: $VORN_GL_OUT, else gl-failures in the
// build tree.
std::string GlFailureFolder();

}  // namespace vorn
