#pragma once
// The small vector and 3 x 3 matrix values every scene class uses. World
// convention: X and Y span the ground in heightfield pixels, Z is up.
// Rotations pre-multiply, so each is applied about the world axes after the
// rotation already held.
namespace vorn::vistrel {

struct Vec3f {
  float x = 0, y = 0, z = 0;
};
struct Vec3d {
  double x = 0, y = 0, z = 0;
};
// Row by row: m[row][column].
struct Mat3d {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

Vec3f Vec3fSet(float x, float y, float z);
Vec3d Vec3dSet(double x, double y, double z);
Vec3d Vec3dFromFloats(float x, float y, float z);
float Vec3fLengthSq(const Vec3f& v);
double Vec3dLengthSq(const Vec3d& v);
Vec3d Vec3dAdd(const Vec3d& a, const Vec3d& b);
Vec3d Vec3dSub(const Vec3d& a, const Vec3d& b);
Vec3f Vec3fScale(const Vec3f& v, float s);
Vec3d Vec3dScale(const Vec3d& v, double s);
float Vec3fDot(const Vec3f& a, const Vec3f& b);
double Vec3dDot(const Vec3d& a, const Vec3d& b);
Vec3f Vec3fCross(const Vec3f& a, const Vec3f& b);
Vec3d Vec3dCross(const Vec3d& a, const Vec3d& b);
float Vec3fLength(const Vec3f& v);
double Vec3dLength(const Vec3d& v);
// No guard against length 0: the callers never pass one.
Vec3f Vec3fNormalise(const Vec3f& v);
Vec3d Vec3dNormalise(const Vec3d& v);

Mat3d Mat3dIdentity();
// Column 0, 1 or 2; any other index gives (0, 0, 0).
Vec3d Mat3dColumn(const Mat3d& m, int column);
Mat3d Mat3dMultiply(const Mat3d& a, const Mat3d& b);
Mat3d Mat3dRotateX(const Mat3d& m, double angle);
Mat3d Mat3dRotateY(const Mat3d& m, double angle);
Mat3d Mat3dRotateZ(const Mat3d& m, double angle);
// Rx(-elevation) x Rz(azimuth).
Mat3d Mat3dFromAzimElev(double azimuth, double elevation);
// rotation x v.
Vec3d Mat3dApply(const Mat3d& m, const Vec3d& v);

}  // namespace vorn::vistrel
