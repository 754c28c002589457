#pragma once
// The water benchmarks' peer: a priority-flood depression fill from the
// map's edge (8 neighbours) of an n x n heightfield in row order.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace vorn::bench {

// h: the field, filled in place (pass it moved when the caller is done with
// it, which spares a copy of a large field). Returns the sum of the
// filled heights, so that the fill cannot be optimised away.
inline double PriorityFill(std::vector<float> h, int n) {
  struct SCell {
    float z;
    int i;
    bool operator>(const SCell& o) const { return z > o.z; }
  };
  std::vector<float>& filled = h;
  std::vector<uint8_t> seen(h.size(), 0);
  std::priority_queue<SCell, std::vector<SCell>, std::greater<>> open;
  for (int i = 0; i < n; ++i)
    for (int idx : {i, (n - 1) * n + i, i * n, i * n + n - 1})
      if (!seen[idx]) seen[idx] = 1, open.push({h[idx], idx});
  double sum = 0;
  while (!open.empty()) {
    const SCell c = open.top();
    open.pop();
    const int x = c.i % n, y = c.i / n;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= n || ny >= n) continue;
        const int j = ny * n + nx;
        if (seen[j]) continue;
        seen[j] = 1;
        filled[j] = std::max(filled[j], c.z);
        open.push({filled[j], j});
      }
    sum += filled[c.i];
  }
  return sum;
}

}  // namespace vorn::bench
