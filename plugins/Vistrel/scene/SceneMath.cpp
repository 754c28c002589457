/*
 * Plain value arithmetic for vectors and 3 x 3 matrices, with no shared state. The rotation
 * functions build an elementary rotation and multiply it on the left of the matrix passed in, and
 * Mat3dFromAzimElev chains two of them into a camera orientation. Angles are in radians.
 */
#include "plugins/Vistrel/scene/SceneMath.h"

#include <cmath>

namespace vorn::vistrel {

Vec3f Vec3fSet(float x, float y, float z) { return {x, y, z}; }
Vec3d Vec3dSet(double x, double y, double z) { return {x, y, z}; }
Vec3d Vec3dFromFloats(float x, float y, float z) { return {x, y, z}; }
float Vec3fLengthSq(const Vec3f& v) { return Vec3fDot(v, v); }
double Vec3dLengthSq(const Vec3d& v) { return Vec3dDot(v, v); }
Vec3d Vec3dAdd(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3d Vec3dSub(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f Vec3fScale(const Vec3f& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3d Vec3dScale(const Vec3d& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
float Vec3fDot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Vec3dDot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f Vec3fCross(const Vec3f& a, const Vec3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3d Vec3dCross(const Vec3d& a, const Vec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Vec3fLength(const Vec3f& v) { return std::sqrt(Vec3fLengthSq(v)); }
double Vec3dLength(const Vec3d& v) { return std::sqrt(Vec3dLengthSq(v)); }
Vec3f Vec3fNormalise(const Vec3f& v) { return Vec3fScale(v, 1.0f / Vec3fLength(v)); }
Vec3d Vec3dNormalise(const Vec3d& v) { return Vec3dScale(v, 1.0 / Vec3dLength(v)); }

// Empty braces give the identity, not zeros, because of Mat3d's default member values.
Mat3d Mat3dIdentity() { return {}; }

Vec3d Mat3dColumn(const Mat3d& m, int c) {
  if (c < 0 || c > 2) return {};
  return {m.m[0][c], m.m[1][c], m.m[2][c]};
}

Mat3d Mat3dMultiply(const Mat3d& a, const Mat3d& b) {
  Mat3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

// r starts as the identity, so only the four cells of the turning plane are written.
Mat3d Mat3dRotateX(const Mat3d& m, double a) {
  const double c = std::cos(a), s = std::sin(a);
  Mat3d r;
  r.m[1][1] = c, r.m[1][2] = -s, r.m[2][1] = s, r.m[2][2] = c;
  return Mat3dMultiply(r, m);
}

Mat3d Mat3dRotateY(const Mat3d& m, double a) {
  const double c = std::cos(a), s = std::sin(a);
  Mat3d r;
  r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
  return Mat3dMultiply(r, m);
}

// A quarter turn (c = 0, s = 1) applied to the identity takes (1, 0, 0) to (0, 1, 0).
Mat3d Mat3dRotateZ(const Mat3d& m, double a) {
  const double c = std::cos(a), s = std::sin(a);
  Mat3d r;
  r.m[0][0] = c, r.m[0][1] = -s, r.m[1][0] = s, r.m[1][1] = c;
  return Mat3dMultiply(r, m);
}

// Row 1 of the result is (sin a cos e, cos a cos e, sin e), the viewing direction, and row 2 is
// the up direction; CvCamera reads both. With both angles 0 the view runs along +Y with +Z up; an
// azimuth of a quarter turn looks along +X.
Mat3d Mat3dFromAzimElev(double azimuth, double elevation) {
  return Mat3dRotateX(Mat3dRotateZ(Mat3dIdentity(), azimuth), -elevation);
}

Vec3d Mat3dApply(const Mat3d& m, const Vec3d& v) {
  return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
          m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

}  // namespace vorn::vistrel
