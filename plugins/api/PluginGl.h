#pragma once
// The OpenGL error check of the plug-ins that draw: header only, so that the
// client library itself needs no OpenGL.
#include <GL/gl.h>

#include <string>

#include "plugins/api/ExtAPI.h"

namespace vorn {

// Reads the OpenGL error queue through nextError until it is empty and
// reports each error through the host as "<label> error:\r\n - GL_..."; the
// 16th report is followed by "... OpenGL error count exceeds limit" and ends
// the reading, so a queue that keeps filling cannot hold the caller. True
// when no error was pending.
inline bool ReportGlErrors(const char* label, GLenum (*nextError)() = glGetError) {
  const std::string head = std::string(label ? label : "") + " error:\r\n - ";
  int count = 0;
  for (GLenum err; (err = nextError()) != GL_NO_ERROR;) {
    const char* what = "unknown OpenGL error code";
    switch (err) {
      case GL_INVALID_ENUM: what = "GL_INVALID_ENUM"; break;
      case GL_INVALID_VALUE: what = "GL_INVALID_VALUE"; break;
      case GL_INVALID_OPERATION: what = "GL_INVALID_OPERATION"; break;
      case GL_STACK_OVERFLOW: what = "GL_STACK_OVERFLOW"; break;
      case GL_STACK_UNDERFLOW: what = "GL_STACK_UNDERFLOW"; break;
      case GL_OUT_OF_MEMORY: what = "GL_OUT_OF_MEMORY"; break;
      default: break;
    }
    g_ExtAPI.ReportError((head + what).c_str());
    if (++count == 16) {
      g_ExtAPI.ReportError((head + "OpenGL error count exceeds limit").c_str());
      break;
    }
  }
  return count == 0;
}

}  // namespace vorn
