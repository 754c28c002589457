#pragma once
// An exception must never cross the plug-in boundary: every export runs its
// body through GuardedCall, and a throw becomes the plug-in's own failure.

namespace vorn {

// Runs body(); when it throws, returns onThrow() instead (which reports the
// failure the plug-in's way and gives the export's result).
template <class Body, class OnThrow>
bool GuardedCall(Body&& body, OnThrow&& onThrow) {
  try {
    return body();
  } catch (...) {
    return onThrow();
  }
}

}  // namespace vorn
