// The developer's picture tools: the screenshot of the drawn frame and the dump of every live
// image. Both write into the user's pictures folder (a folder of the product there), where
// people look for pictures; without one, into the per-user data folder.
#include "framework/FileUtils.h"
#include "framework/KivoAppBase.h"
#include "framework/PathUtils.h"
#include "framework/StringUtils.h"
#include "framework/SystemInfo.h"
#include "platform/win32/Shell.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"
#include "render/MemoryImage.h"
#include "render/TextureTiles.h"
#include "resources/ImageLib.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace Kivo {

namespace {

// Asks the shell to create the pictures folder if it is missing. On that path the result ends with
// a backslash, so callers append a name directly.
std::string PicturesBase(const KivoAppBase& app) {
  char folder[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, nullptr, 0, folder))) {
    return RemoveTrailingSlash(folder) + "\\" + app.productName + "\\";
  }
  return GetSharedDataFolder();
}

// Lends the pixels to an image-library picture for one save.
bool SavePixels(const std::string& path, std::uint32_t* pixels, int width, int height, bool jpeg) {
  ImageLib::Image picture;
  picture.mWidth = width;
  picture.mHeight = height;
  // The picture takes ownership of the caller's buffer here, so the release below must run before
  // the picture is destroyed. Otherwise its destructor would free memory that belongs to a vector
  // or to another image.
  picture.mBits.reset(pixels);
  const bool saved = jpeg ? ImageLib::SaveJpegImage(path, picture) : ImageLib::SavePngImage(path, picture);
  picture.mBits.release();
  return saved;
}

// The formatter takes an int, so larger sums are capped: 3,000,000,000 bytes is shown as
// 2,147,483,647.
std::string Grouped(long long value) {
  return ThousandsSeparated(static_cast<int>(std::min<long long>(value, 0x7FFFFFFF)));
}

// Byte figures for one image, gathered once so that sorting, rows and totals all use the same
// numbers. The image pointer is borrowed from the live-image list. A second use is as the
// accumulator for the totals row, where the pointer stays null.
struct ImageFigures {
  MemoryImage* image = nullptr;
  long long bits = 0;
  long long surface = 0;
  long long palette = 0;
  long long native = 0;
  long long alphaRuns = 0;
  long long additiveRuns = 0;
  long long texture = 0;
  int textureFormat = 0;
  long long total = 0;
};

// Estimates memory from the image's dimensions and from which buffers exist, rather than asking an
// allocator. The texture figure is the exception: it is the byte count kept by the tiles
// themselves.
ImageFigures FiguresOf(MemoryImage* image) {
  ImageFigures f;
  f.image = image;
  const long long pixels = static_cast<long long>(image->GetWidth()) * image->GetHeight();
  f.bits = image->mBits ? 4 * pixels : 0;
  // The cast gives null for an image that is not a DDImage, which then counts no surface.
  const auto* dd = dynamic_cast<DDImage*>(image);
  f.surface = dd != nullptr && dd->mSurface != nullptr ? 4 * pixels : 0;
  // One index byte per pixel plus 256 colours of four bytes: a 100 x 50 image counts 5000 + 1024 =
  // 6024.
  f.palette = image->mPaletteColors ? pixels + 1024 : 0;
  // A palettized image needs native values for its 256 colours alone, hence 1024; otherwise there
  // is one four-byte value per pixel.
  f.native = image->mNativePixels ? (image->mPaletteColors ? 1024 : 4 * pixels) : 0;
  // The run tables are counted as one byte per pixel.
  f.alphaRuns = image->mRLAlpha ? pixels : 0;
  f.additiveRuns = image->mRLAdditive ? pixels : 0;
  if (image->mTextureTiles != nullptr) {
    f.texture = image->mTextureTiles->mTextureBytes;
    f.textureFormat = image->mTextureTiles->mFormat;
  }
  f.total = f.bits + f.surface + f.palette + f.native + f.alphaRuns + f.additiveRuns + f.texture;
  return f;
}

// An image without texture tiles keeps format 0 and gets the empty name.
const char* TextureFormatName(int format) {
  switch (format) {
  case 1:
    return "A8R8G8B8";
  case 2:
    return "A4R4G4B4";
  case 4:
    return "R5G6B5";
  case 8:
    return "Palette8";
  default:
    return "";
  }
}

// "<TD>" label and figure, or a blank cell for 0.
std::string FigureCell(const char* label, long long value, const std::string& extra = {}) {
  // A zero figure also drops the extra text, so an image with no texture bytes shows no format
  // line.
  if (value == 0) {
    return "<TD>&nbsp;</TD>\n";
  }
  return std::string("<TD>") + label + "<BR>" + Grouped(value) + extra + "</TD>\n";
}

std::string FlagCell(bool set, const char* name) {
  return std::string("<TD>") + (set ? name : "&nbsp;") + "</TD>\n";
}

} // namespace

// Saves the current draw surface as the next numbered PNG. The pixels are copied while the display
// is locked, and the slow encoding and writing happen after it is unlocked.
void KivoAppBase::SaveScreenshot() {
  if (display == nullptr || display->mDrawSurface == nullptr) {
    return;
  }
  const std::string folder = AddTrailingSlash(PicturesBase(*this) + "_screenshots");
  MakeDirectories(folder);

  // The new number is one above the highest found, so gaps are not refilled: with image1.png and
  // image3.png present, the next is image4.png. An empty folder starts at 1.
  int last = 0;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*.png").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      int number = 0;
      if (std::sscanf(found.cFileName, "image%d.png", &number) == 1) {
        last = std::max(last, number);
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  const std::string file = folder + "image" + std::to_string(last + 1) + ".png";

  // A passing image of our own reads the surface; the screen image is left as it is. The display
  // lends the surface: while it is set aside the image does not take it for a Direct3D target.
  std::vector<std::uint32_t> pixels;
  int frameWidth = 0;
  int frameHeight = 0;
  LockDisplay();
  IDirectDrawSurface* surface = display->mDrawSurface;
  // The pointer must be put back before the unlock, so that code taking the same lock does not
  // find the display without its surface.
  display->mDrawSurface = nullptr;
  {
    // The inner block ends the reader's life while the surface is still set aside.
    DDImage reader(display);
    reader.AttachSurface(surface);
    // If the bits cannot be read, the vector stays empty and no file is written below.
    if (const std::uint32_t* bits = reader.GetBits()) {
      frameWidth = reader.GetWidth();
      frameHeight = reader.GetHeight();
      pixels.assign(bits,
                    bits + static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight));
      for (std::uint32_t& p : pixels) {
        // Forces full opacity, because the PNG would otherwise carry whatever the top byte held:
        // 0x00336699 becomes 0xFF336699.
        p |= 0xFF000000u;
      }
    }
    // Detached before the reader is destroyed, since the surface still belongs to the display.
    reader.AttachSurface(nullptr);
  }
  display->mDrawSurface = surface;
  UnlockDisplay();
  if (!pixels.empty()) {
    // Under its number only once it is whole: a failed or killed save leaves no broken picture.
    if (!ReplaceFileWith(file, [&](const std::string& temporary) {
          return SavePixels(temporary, pixels.data(), frameWidth, frameHeight, false);
        })) {
      OutputDebugStringA(("The screenshot " + file + " could not be written.\r\n").c_str());
    }
    ResetFrameTiming();
  }
}

// Rebuilds the dump folder from scratch and writes an HTML table of the live images, with a full
// PNG and a thumbnail for each one whose pixels can be read. It works in three passes: collect the
// figures, sort and sum them, then write the rows and pictures.
void KivoAppBase::WriteImageDump() {
  const std::string base = PicturesBase(*this);
  const std::string folder = base + "_dump";
  MakeDirectories(base);
  DeleteDirectoryTree(folder);
  while (CreateDirectoryA(folder.c_str(), nullptr)) {
    Sleep(100);
  }
  std::FILE* html = KivoFileOpen((folder + "\\imagelist.html").c_str(), "w");
  if (html == nullptr) {
    return;
  }
  std::fputs("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", html);
  const std::time_t now = std::time(nullptr);
  std::fputs(std::asctime(std::localtime(&now)), html);
  std::fputs("</B></FONT><BR>\n", html);

  std::vector<ImageFigures> images;
  // The figures are gathered in one go under the lock, so they describe the list at a single
  // moment; the file work comes later.
  LockDisplay();
  for (MemoryImage* image : liveImages) {
    images.push_back(FiguresOf(image));
  }
  UnlockDisplay();
  // Largest first, and equal totals keep their list order. File numbers follow this order, so
  // img0000.png is the image that uses the most memory.
  std::stable_sort(images.begin(), images.end(),
                   [](const ImageFigures& a, const ImageFigures& b) { return a.total > b.total; });
  ImageFigures sum;
  for (const ImageFigures& f : images) {
    sum.total += f.total;
    sum.bits += f.bits;
    sum.palette += f.palette;
    sum.surface += f.surface;
    sum.texture += f.texture;
    sum.native += f.native;
    sum.alphaRuns += f.alphaRuns;
    sum.additiveRuns += f.additiveRuns;
  }
  std::fputs(("Total Image Allocation: " + Grouped(sum.total) + " bytes<BR>").c_str(), html);
  std::fputs("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>", html);

  for (std::size_t i = 0; i < images.size(); ++i) {
    const ImageFigures& f = images[i];
    MemoryImage* image = f.image;
    const std::string img = FormatString("img%04d.png", static_cast<int>(i));
    const std::string thumb = FormatString("thumb%04d.jpg", static_cast<int>(i));
    std::string row = "<TR>\n";
    row += "<TD><A HREF=" + img + "><IMG SRC=" + thumb + " WIDTH=64 HEIGHT=64></A></TD>\n";
    row +=
        "<TD ALIGN=RIGHT>" +
        FormatString("%d x %d<BR>%s bytes", image->GetWidth(), image->GetHeight(), Grouped(f.total).c_str()) +
        "</TD>\n";
    // The cells from here to the path must keep the column order that the totals row at the end
    // assumes.
    row += FigureCell("mBits", f.bits);
    row += FigureCell("Palletized", f.palette);
    row += FigureCell("DDSurface", f.surface);
    row += FigureCell("Texture", f.texture, std::string("<BR>") + TextureFormatName(f.textureFormat));
    row += FlagCell(image->mVolatile, "Volatile");
    row += FlagCell(image->mForced, "Forced");
    row += FlagCell(image->mHasAlpha, "HasAlpha");
    row += FlagCell(image->mHasTrans, "HasTrans");
    row += FigureCell("NativeAlpha", f.native);
    row += FigureCell("RLAlpha", f.alphaRuns);
    row += FigureCell("RLAdditive", f.additiveRuns);
    row += "<TD>" + (image->mPath.empty() ? std::string("&nbsp;") : image->mPath) + "</TD>\n";
    row += "</TR>\n";
    std::fputs(row.c_str(), html);

    // GetBits is called on a copy rather than on the live image itself.
    MemoryImage copy(*image);
    std::uint32_t* bits = copy.GetBits();
    const int w = copy.GetWidth();
    const int h = copy.GetHeight();
    if (bits == nullptr || w <= 0 || h <= 0) {
      // The row is already written, so an image without pixels still shows its figures and only
      // its picture files are skipped.
      continue;
    }
    std::vector<std::uint32_t> small(64 * 64);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Samples the source at the centre of each thumbnail cell. For a width of 128, x = 0 reads
        // column 1 and x = 63 reads column 127; for a width of 10, x = 63 reads column 9, so the
        // index stays below the width. Both axes are scaled separately, so the thumbnail does not
        // keep the proportions.
        const int sx = static_cast<int>((x + 0.5) * w) / 64;
        const int sy = static_cast<int>((y + 0.5) * h) / 64;
        small[static_cast<std::size_t>(y) * 64 + x] = bits[static_cast<std::size_t>(sy) * w + sx];
      }
    }
    SavePixels(folder + "\\" + thumb, small.data(), 64, 64, true);
    SavePixels(folder + "\\" + img, bits, w, h, false);
  }

  std::string totals = "<TD>Totals</TD>\n";
  // The total falls under the size column, followed by the four memory columns in row order.
  for (long long value : {sum.total, sum.bits, sum.palette, sum.surface, sum.texture}) {
    totals += "<TD>" + Grouped(value) + "</TD>\n";
  }
  // Four blanks stand under the flag columns Volatile, Forced, HasAlpha and HasTrans.
  for (int i = 0; i < 4; ++i) {
    totals += "<TD>&nbsp;</TD>\n";
  }
  for (long long value : {sum.native, sum.alphaRuns, sum.additiveRuns}) {
    totals += "<TD>" + Grouped(value) + "</TD>\n";
  }
  totals += "<TD>&nbsp;</TD>\n";
  std::fputs(totals.c_str(), html);
  std::fputs("</TABLE></CENTER></BODY></HTML>\n", html);
  std::fclose(html);
}

} // namespace Kivo
