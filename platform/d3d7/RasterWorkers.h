// The worker threads of the rasterizer's deferred drawing: started once, as many as asked for,
// and kept for the run.
#pragma once

#include <functional>

namespace d3d7 {

class RasterWorkers {
public:
  // Runs task(i) for every i in [0, count) on up to `threads` threads, the caller's included, and
  // returns when all are done. One run at a time.
  static void Run(int count, int threads, const std::function<void(int)>& task);
};

} // namespace d3d7
