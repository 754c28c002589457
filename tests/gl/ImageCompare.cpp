/*
 * Compares two images pixel by pixel after bringing both to ARGB32, so that their stored formats
 * play no part. One pass finds the worst channel difference, counts the pixels beyond the
 * tolerance and paints a difference picture. The files are written only on a mismatch, and their
 * paths end up in the message.
 */
#include "gl/ImageCompare.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vorn {

namespace {

int ChannelDiff(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                   std::abs(qAlpha(a) - qAlpha(b))});
}

// A null diff means there is no difference picture to save, as when the sizes differ. Failures to
// create the folder or save a file do not throw; the message names just the files that were
// written.
std::string WriteFailure(const QImage& actual, const QImage& diff, const std::string& outDir, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  const std::string actualPath = outDir + "/" + name + ".actual.png";
  const std::string diffPath = outDir + "/" + name + ".diff.png";
  std::string written;
  if (actual.save(QString::fromStdString(actualPath), "PNG")) written += " " + actualPath;
  if (!diff.isNull() && diff.save(QString::fromStdString(diffPath), "PNG")) written += " " + diffPath;
  return written.empty() ? "; no file could be written to " + outDir : "; written:" + written;
}

}  // namespace

SImageCompare CompareWithReference(const QImage& actualIn, const QImage& referenceIn, int tolerance,
                                   const std::string& outDir, const std::string& name) {
  SImageCompare r;
  const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
  const QImage reference = referenceIn.convertToFormat(QImage::Format_ARGB32);
  // The null check is needed of its own: two null images are both 0x0 and would pass the size
  // test.
  if (reference.isNull() || actual.size() != reference.size()) {
    r.message = "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + ", reference " +
                std::to_string(reference.width()) + "x" + std::to_string(reference.height()) +
                WriteFailure(actual, QImage(), outDir, name);
    return r;
  }
  QImage diff(actual.size(), QImage::Format_RGB32);
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), b = reference.pixel(x, y);
      const int d = ChannelDiff(a, b);
      r.worst = std::max(r.worst, d);
      // A difference equal to the tolerance still passes.
      if (d > tolerance) ++r.differing;
      // A difference of 2 shows as 16, and 32 or more as 255. Alpha is counted above but has no
      // place in this picture.
      auto scaled = [](int c) { return std::min(255, c * 8); };
      diff.setPixel(x, y,
                    qRgb(scaled(std::abs(qRed(a) - qRed(b))), scaled(std::abs(qGreen(a) - qGreen(b))),
                         scaled(std::abs(qBlue(a) - qBlue(b)))));
    }
  }
  r.same = r.differing == 0;
  if (!r.same)
    r.message = std::to_string(r.differing) + " pixel(s) beyond the tolerance " + std::to_string(tolerance) +
                " (worst channel difference " + std::to_string(r.worst) + ")" +
                WriteFailure(actual, diff, outDir, name);
  return r;
}

std::string GlFailureFolder() {
  // An empty variable counts as unset.
  if (const char* out = std::getenv("VORN_GL_OUT"); out && *out) return out;
  return std::string(VORN_BINARY_DIR) + "/gl-failures";
}

}  // namespace vorn
