// Named groups of images, sounds and fonts declared by the XML resource manifest, loaded whole or
// one entry at a time and handed out by id.
#pragma once

#include "framework/StringUtils.h"
#include "render/ImageAnimation.h"
#include "render/SharedImage.h"
#include "resources/ResourceManagerException.h"
#include "resources/XMLParser.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Kivo {

class KivoAppBase;
class Font;
class Image;
class DDImage;

using SoundId = int;

// Selects the static_cast in IsLoaded and LoadNextEntry, so a new kind needs a case in both.
enum ResourceKind : int {
  RESOURCE_IMAGE = 0,
  RESOURCE_SOUND = 1,
  RESOURCE_FONT = 2,
};

class ResourceManager {
public:
  // One declared resource. Its map owns it, while the group lists hold plain pointers to it, so an
  // entry must not leave its map while a group still lists it.
  class BaseRes {
  public:
    virtual ~BaseRes() = default;
    virtual void Unload() {}

    ResourceKind kind = RESOURCE_IMAGE;
    std::string id;
    std::string group;
    std::string path;
    // The full attribute set as read from the manifest; LoadFontEntry checks it for "image" when
    // it picks the font's source.
    XMLAttributeMap attributes;
    // Set for the path "!program". Loading skips such an entry, so its content has to be put in by
    // the program.
    bool programSupplied = false;
  };

  class ImageRes : public BaseRes {
  public:
    ImageRes() { kind = RESOURCE_IMAGE; }
    void Unload() override;

    // Empty until LoadImageEntry succeeds; IsLoaded looks at nothing else for an image.
    SharedImageHandle image;
    std::string alphaImagePath;
    std::string alphaGridPath;
    std::string variant;
    bool findAlpha = true;
    bool palettize = true;
    bool a4r4g4b4 = false;
    bool a8r8g8b8 = false;
    bool ddSurface = false;
    bool purgePixels = false;
    bool minSubdivide = false;
    int rows = 1;
    int cols = 1;
    // Handed to ImageLib as its AlphaOnlyRgb for the time this image is being acquired.
    int alphaColor = 0xFFFFFF;
    ImageAnimation animation;
  };

  class SoundRes : public BaseRes {
  public:
    SoundRes() { kind = RESOURCE_SOUND; }
    void Unload() override;

    // -1 means no slot is held; 0 is a valid slot.
    SoundId soundId = -1;
    // A negative value means the manifest gave no volume, so the slot's base volume is left alone.
    // 0 is a real setting and is applied.
    double volume = -1.0;
    int pan = 0;
  };

  class FontRes : public BaseRes {
  public:
    FontRes() { kind = RESOURCE_FONT; }
    ~FontRes() override;
    void Unload() override;

    // Owned by the entry and deleted in Unload, so every font stored here must be an object of its
    // own, not one shared with another entry.
    Font* font = nullptr;
    // The sheet of a font built from an "image" attribute; the font's data owns it.
    Image* fontImage = nullptr;
    std::string imagePath;
    std::string tags;
    bool sysFont = false;
    int size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool shadow = false;
  };

  using ResMap = std::map<std::string, std::unique_ptr<BaseRes>>;
  using ResList = std::list<BaseRes*>;
  using GroupTable = std::map<std::string, ResList, CaseInsensitiveLess>;

  explicit ResourceManager(KivoAppBase* app);
  // A copy would hold list pointers and a load position that refer to the other manager's entries.
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  virtual bool ParseCommonAttributes(const XMLElement& element, BaseRes* entry, ResMap& map);
  virtual bool ParseSoundEntry(const XMLElement& element);
  virtual bool ParseImageEntry(const XMLElement& element);
  virtual bool ParseFontEntry(const XMLElement& element);
  virtual bool ParseDefaults(const XMLElement& element);
  virtual bool ParseResourceGroup();
  virtual void UnloadGroup(const std::string& group);
  virtual void UnloadGroupInMap(ResMap& map, const std::string& group);
  virtual bool LoadImageEntry(ImageRes* entry);
  virtual bool LoadFontEntry(FontRes* entry);
  virtual bool LoadSoundEntry(SoundRes* entry);
  virtual ~ResourceManager();
  virtual bool LoadNextEntry();
  // Hook for subclasses, called as the last step of a successful load, when the entry already
  // holds its image, sound id or font.
  virtual void OnEntryLoaded(BaseRes*) {}
  virtual void BeginGroupLoad(const std::string& group);
  virtual bool LoadGroup(const std::string& group);
  virtual SharedImageHandle GetImageOrThrow(const std::string& id);
  virtual SoundId GetSoundOrThrow(const std::string& id);
  virtual Font* GetFontOrThrow(const std::string& id);

  bool LoadManifest(const std::string& fileName);
  Font* FindFont(const std::string& id);
  int CountGroupEntries(const std::string& group, const ResMap& map) const;
  int CountGroupSounds(const std::string& group) const;
  bool HasFailed() const { return mFailed; }
  std::string GetErrorText() const { return mErrorText; }
  bool RecordFailure(const std::string& message);

  bool ParseManifestBody();
  bool MergeAlphaImage(ImageRes* entry, DDImage* image);
  bool MergeAlphaGrid(ImageRes* entry, DDImage* image);

  KivoAppBase* mApp = nullptr;
  std::set<std::string, CaseInsensitiveLess> mLoadedGroups;
  ResMap mImageMap;
  ResMap mSoundMap;
  ResMap mFontMap;
  // Set only while a manifest is being read. RecordFailure takes the line and file name from it,
  // so it has to live until the last error of that parse is recorded.
  std::unique_ptr<XMLParser> mParser;
  std::string mErrorText;
  // Once set, loading stops and later messages are dropped; BeginGroupLoad and LoadGroup clear it.
  bool mFailed = false;
  // Both defaults stay in force from one Resources section to the next until another SetDefaults
  // replaces them.
  std::string mDefaultPath;
  std::string mDefaultIdPrefix;
  std::string mCurrentGroupName;
  // Keeps each group's entries in manifest order, which is also the order of loading.
  GroupTable mGroups;
  // The list being filled by the parser; mLoadList below is the one being loaded. Both point into
  // mGroups, whose map nodes do not move when further groups are added.
  ResList* mCurrentGroup = nullptr;
  ResList* mLoadList = nullptr;
  // The next entry to look at. It has no meaning before BeginGroupLoad, so LoadNextEntry tests
  // mLoadList first.
  ResList::iterator mLoadPosition;

  // Larger cel grids are refused: the animation tables are sized by them before any image is read.
  static constexpr int kMaxCels = 65536;

private:
  static bool IsLoaded(const BaseRes* entry);
};

} // namespace Kivo
