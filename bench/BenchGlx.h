/*
 * Make opens the default display, picks a framebuffer configuration, creates the pbuffer and
 * context from it and makes them current; on failure it returns false with the reason in why.
 */
#pragma once
// An offscreen GLX pbuffer with a compatibility context, for the benchmarks
// that draw (run them under xvfb-run).
#include <GL/glx.h>

#include <string>

namespace vorn::bench {

struct SGlx {
  Display* display = nullptr;
  GLXContext context = nullptr;
  GLXPbuffer pbuffer = 0;
  std::string why;

  bool Make(int width, int height, int depthBits) {
    display = XOpenDisplay(nullptr);
    // The comma operator stores the message first, then yields false as the result.
    if (!display) return why = "no X display (run under xvfb-run)", false;
    // Colour and depth sizes are minimums, so the chosen configuration may have more bits.
    const int attrs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,   GLX_RED_SIZE, 8,
                         GLX_GREEN_SIZE,    8,               GLX_BLUE_SIZE,   8,              GLX_DEPTH_SIZE,
                         depthBits,         None};
    int n = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attrs, &n);
    if (!configs || n == 0) return why = "no pbuffer configuration", false;
    const int pb[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    pbuffer = glXCreatePbuffer(display, configs[0], pb);
    context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    if (!pbuffer || !context || !Current()) return why = "cannot make the context current", false;
    return true;
  }
  // A GLX context is current per thread, so the drawing thread must be the one that calls this.
  bool Current() { return glXMakeContextCurrent(display, pbuffer, pbuffer, context); }
};

}  // namespace vorn::bench
