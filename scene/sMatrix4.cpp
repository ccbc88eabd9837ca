/*
 * Builds projection and view matrices for row vectors, with translation in row 3; call SetIdentity
 * first on a matrix that held something else.
 */
#include "scene/sMatrix4.h"

void sMatrix4::SetZero() {
  for (auto& row : m) {
    for (float& value : row) {
      value = 0.0f;
    }
  }
}

void sMatrix4::SetIdentity() {
  SetZero();
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void sMatrix4::SetPerspective(float width, float height, float nearZ, float farZ) {
  m[0][0] = 2.0f * nearZ / width;
  m[1][1] = 2.0f * nearZ / height;
  // Depth runs from 0 at nearZ to 1 at farZ after division by w, which is the view z. The two
  // distances must differ.
  m[2][2] = farZ / (farZ - nearZ);
  m[2][3] = 1.0f;
  m[3][2] = nearZ * farZ / (nearZ - farZ);
  m[3][3] = 0.0f;
}

void sMatrix4::SetOrtho(float width, float height, float nearZ, float farZ) {
  m[0][0] = 2.0f / width;
  m[1][1] = 2.0f / height;
  m[2][2] = 1.0f / (farZ - nearZ);
  m[3][2] = nearZ / (nearZ - farZ);
  m[3][3] = 1.0f;
}

void sMatrix4::SetLookAt(const sVector3& eye, const sVector3& target, const sVector3& up) {
  sVector3 z{target.x - eye.x, target.y - eye.y, target.z - eye.z};
  z.SetLength(1.0f);
  sVector3 x;
  // The up vector must not be parallel to the line of sight, or this cross product has no
  // direction.
  up.Cross(x, z);
  x.SetLength(1.0f);
  sVector3 y;
  z.Cross(y, x);
  m[0][0] = x.x;
  m[1][0] = x.y;
  m[2][0] = x.z;
  m[0][1] = y.x;
  m[1][1] = y.y;
  m[2][1] = y.z;
  m[0][2] = z.x;
  m[1][2] = z.y;
  m[2][2] = z.z;
  m[3][0] = -x.Dot(eye);
  m[3][1] = -y.Dot(eye);
  m[3][2] = -z.Dot(eye);
  m[3][3] = 1.0f;
}
