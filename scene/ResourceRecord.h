// One keyed image of the scene archive's resource list: where its file lies, its cel grid, and
// the image once it has been loaded.
#pragma once

#include "render/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ResourceRecord {
  std::string key;
  std::string path; // relative to the program folder, with extension
  bool preload = false;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::unique_ptr<Kivo::Image> image;
  // A load that failed is not tried again, so a kind asking every frame shows one box, not many.
  bool loadFailed = false;
};

// In file order, from start-up to shutdown.
extern std::vector<ResourceRecord> gResourceRecords;
