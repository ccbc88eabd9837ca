// Image file readers and writers. Readers go through the pack-aware file layer and return a new
// image owned by the caller, or null for a missing, damaged or unsupported file.
#pragma once

#include "resources/ImageLibImage.h"

#include <atomic>
#include <memory>
#include <string>

namespace ImageLib {

// The RGB given to an image that exists only as its "_" alpha file.
extern std::atomic<int> AlphaOnlyRgb;

// Picks the reader by extension (".tga", ".jpg", ".png", ".gif", ".j2k", ".jp2"), or tries them
// in that order when the path has none; with alpha, merges the "_" companion file's blue byte as
// alpha.
std::unique_ptr<Image> LoadAnyImage(const std::string& path, bool withAlpha);

std::unique_ptr<Image> LoadTgaImage(const std::string& path);
std::unique_ptr<Image> LoadGifImage(const std::string& path);
std::unique_ptr<Image> LoadPngImage(const std::string& path);
std::unique_ptr<Image> LoadJpegImage(const std::string& path);
std::unique_ptr<Image> LoadJ2kImage(const std::string& path);

// 8 bits per channel, red, green, blue and alpha, not interlaced.
bool SavePngImage(const std::string& path, const Image& image);
// Baseline, three components at quality 80; alpha is dropped.
bool SaveJpegImage(const std::string& path, const Image& image);

// The JPEG 2000 codec module: loaded by the application at start, freed at shutdown. Without it
// every JPEG 2000 load gives null.
void LoadJ2kCodec();
void FreeJ2kCodec();

} // namespace ImageLib
