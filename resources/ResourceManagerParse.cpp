// Reading the XML resource manifest into declared, unloaded entries.
#include "resources/ResourceManager.h"

#include "framework/KivoAppBase.h"
#include "framework/PathUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kivo {

namespace {

// Tests presence only: nopal="false" sets the flag just as nopal="true" does.
bool Has(const XMLElement& element, const char* name) {
  return element.attributes.count(name) != 0;
}

// The pointer refers to a string inside the element, so it must not be used after the parser has
// read the next element into the same variable.
const std::string* Find(const XMLElement& element, const char* name) {
  auto found = element.attributes.find(name);
  return found == element.attributes.end() ? nullptr : &found->second;
}

// The fallback covers a missing attribute only. Text that is not a number gives 0, which is why
// the callers check the range themselves.
int IntAttribute(const XMLElement& element, const char* name, int fallback) {
  const std::string* value = Find(element, name);
  return value == nullptr ? fallback : std::atoi(value->c_str());
}

// The integer at the start, then the one after each ",".
std::vector<int> ReadIntList(const std::string& text) {
  // "3,5,7" gives 3, 5 and 7, since atoi stops at each comma. The list is never empty: an empty
  // text gives a single 0, and "3," gives 3 and 0.
  std::vector<int> values;
  values.push_back(std::atoi(text.c_str()));
  for (std::size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', comma + 1)) {
    values.push_back(std::atoi(text.c_str() + comma + 1));
  }
  return values;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  if (a.size() != length) {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

} // namespace

// Finds the root tag, then leaves the sections to ParseManifestBody. Entries are only declared
// here; nothing is loaded before BeginGroupLoad or LoadGroup.
bool ResourceManager::LoadManifest(const std::string& fileName) {
  mParser = std::make_unique<XMLParser>();
  if (!mParser->OpenFile(fileName)) {
    // Recorded before the parser is dropped, because RecordFailure reads the position from it.
    RecordFailure("Resource file not found: " + fileName);
    mParser.reset();
    return false;
  }
  bool found = false;
  XMLElement element;
  while (!mParser->HasFailed()) {
    if (!mParser->ReadElement(element)) {
      // An empty document ends here without a parser error; reading on would never end.
      if (mParser->HasFailed()) {
        RecordFailure(mParser->GetErrorText());
      }
      break;
    }
    if (element.kind == XMLElementKind::StartTag) {
      // Only the first start tag is judged; elements of other kinds before it are passed over.
      found = element.value == "ResourceManifest";
      break;
    }
  }
  // Control goes on to ParseManifestBody even so, and that is where the parser is released. The
  // result is still false, because the failure is already recorded.
  if (!found) {
    RecordFailure("Expecting ResourceManifest tag");
  }
  return ParseManifestBody();
}

// Reads one Resources section after another. ParseResourceGroup consumes each section's end tag,
// so an end tag seen in this loop belongs to the manifest itself and is ignored.
bool ResourceManager::ParseManifestBody() {
  XMLElement element;
  if (!mParser->HasFailed()) {
    while (mParser->ReadElement(element)) {
      if (element.kind == XMLElementKind::StartTag) {
        if (element.value != "Resources") {
          RecordFailure("Invalid Section '" + element.value + "'");
          break;
        }
        const std::string* id = Find(element, "id");
        mCurrentGroupName = id != nullptr ? *id : std::string();
        // A section that repeats an earlier id adds to the same list, so a group may be spread
        // over several sections.
        mCurrentGroup = &mGroups[mCurrentGroupName];
        if (mCurrentGroupName.empty()) {
          RecordFailure("No id specified.");
          break;
        }
        if (!ParseResourceGroup()) {
          break;
        }
      } else if (element.kind == XMLElementKind::Text) {
        RecordFailure("Element Not Expected '" + element.value + "'");
        break;
      }
    }
  }
  // Picks up parser errors that ended the loop here or inside ParseResourceGroup, which returns
  // false for them without a message. If something was recorded before, that first text stays.
  if (mParser->HasFailed()) {
    RecordFailure(mParser->GetErrorText());
  }
  mParser.reset();
  mCurrentGroup = nullptr;
  // Answers for the manager's failure flag as a whole, so a failure recorded earlier and not yet
  // cleared also gives false.
  return !mFailed;
}

// Handles the inside of one Resources section. Each entry must be empty: its start tag has to be
// followed directly by its end tag.
bool ResourceManager::ParseResourceGroup() {
  XMLElement element;
  while (mParser->ReadElement(element)) {
    switch (element.kind) {
    case XMLElementKind::StartTag: {
      bool ok = false;
      if (element.value == "Image") {
        ok = ParseImageEntry(element);
      } else if (element.value == "Sound") {
        ok = ParseSoundEntry(element);
      } else if (element.value == "Font") {
        ok = ParseFontEntry(element);
      } else if (element.value == "SetDefaults") {
        ok = ParseDefaults(element);
      } else {
        return RecordFailure("Invalid Section '" + element.value + "'");
      }
      if (!ok) {
        return false;
      }
      // Overwrites the element just parsed, so the entry parsers must have copied what they need
      // by now.
      if (!mParser->ReadElement(element)) {
        return false;
      }
      if (element.kind != XMLElementKind::EndTag) {
        return RecordFailure("Unexpected element found.");
      }
      break;
    }
    case XMLElementKind::Text:
      return RecordFailure("Element Not Expected '" + element.value + "'");
    // The entries' own end tags are consumed above, so this one closes the section.
    case XMLElementKind::EndTag:
      return true;
    default:
      break;
    }
  }
  // The input ended inside the section; ParseManifestBody asks the parser whether that was an
  // error.
  return false;
}

// Fills in what all kinds share and files the entry in its map and group. Ownership depends on the
// result: on true the map owns the entry and the caller must release its pointer, on false the
// caller still owns it.
bool ResourceManager::ParseCommonAttributes(const XMLElement& element, BaseRes* entry, ResMap& map) {
  const std::string* path = Find(element, "path");
  if (path == nullptr) {
    return RecordFailure("No path specified.");
  }
  entry->attributes = element.attributes;
  entry->programSupplied = false;
  // Paths starting with '!' are markers such as "!program", "!sys:" or "!ref:", not files, so the
  // default folder must not be put in front of them.
  if (!path->empty() && (*path)[0] == '!') {
    entry->path = *path;
    entry->programSupplied = *path == "!program";
  } else {
    entry->path = mDefaultPath + *path;
  }
  const std::string* id = Find(element, "id");
  // Without an id the file name stands in for it. The default prefix goes in front in both cases,
  // and lookups need the full result: prefix "IMG_" and id "BALL" are found as "IMG_BALL".
  entry->id = mDefaultIdPrefix + (id != nullptr ? *id : FileStemOf(entry->path));
  entry->group = mCurrentGroupName;
  // Has to come before the assignment below, which would otherwise destroy the earlier entry while
  // its group still points to it. Ids are unique per kind only, so an image and a sound may share
  // one.
  if (map.count(entry->id) != 0) {
    return RecordFailure("Resource already defined.");
  }
  map[entry->id].reset(entry);
  // Covers a call made outside ParseManifestBody, which resets the pointer when it finishes.
  if (mCurrentGroup == nullptr) {
    mCurrentGroup = &mGroups[mCurrentGroupName];
  }
  mCurrentGroup->push_back(entry);
  return true;
}

bool ResourceManager::ParseSoundEntry(const XMLElement& element) {
  auto owned = std::make_unique<SoundRes>();
  SoundRes* entry = owned.get();
  if (!ParseCommonAttributes(element, entry, mSoundMap)) {
    return false;
  }
  owned.release();
  // sscanf leaves the default in place when the text is not a number, so an unreadable volume
  // stays at -1 and counts as not given.
  if (const std::string* volume = Find(element, "volume")) {
    std::sscanf(volume->c_str(), "%lf", &entry->volume);
  }
  if (const std::string* pan = Find(element, "pan")) {
    std::sscanf(pan->c_str(), "%d", &entry->pan);
  }
  return true;
}

// Registers the entry first and reads the image attributes afterwards. An error in a later
// attribute therefore returns false but leaves the entry declared in its map and group.
bool ResourceManager::ParseImageEntry(const XMLElement& element) {
  auto owned = std::make_unique<ImageRes>();
  ImageRes* entry = owned.get();
  if (!ParseCommonAttributes(element, entry, mImageMap)) {
    return false;
  }
  // The map owns the entry from here, also when a later attribute fails.
  owned.release();
  entry->palettize = !Has(element, "nopal");
  entry->a4r4g4b4 = Has(element, "a4r4g4b4");
  entry->a8r8g8b8 = Has(element, "a8r8g8b8");
  entry->minSubdivide = Has(element, "minsubdivide");
  entry->ddSurface = Has(element, "ddsurface");
  entry->findAlpha = !Has(element, "noalpha");
  // Without an app the 2D variant applies. "nobits" asks for purging in both modes, "nobits2d" and
  // "nobits3d" only in their own.
  const bool threeD = mApp != nullptr && mApp->IsHardware3DOn();
  entry->purgePixels =
      Has(element, "nobits") || (threeD ? Has(element, "nobits3d") : Has(element, "nobits2d"));
  if (const std::string* value = Find(element, "alphaimage")) {
    entry->alphaImagePath = mDefaultPath + *value;
  }
  if (const std::string* value = Find(element, "alphagrid")) {
    entry->alphaGridPath = mDefaultPath + *value;
  }
  if (const std::string* value = Find(element, "alphacolor")) {
    // Read as hexadecimal, so "FF0000" gives 0xFF0000; unreadable text leaves white.
    unsigned color = 0xFFFFFF;
    std::sscanf(value->c_str(), "%x", &color);
    entry->alphaColor = static_cast<int>(color);
  }
  if (const std::string* value = Find(element, "variant")) {
    entry->variant = *value;
  }
  entry->rows = IntAttribute(element, "rows", 1);
  entry->cols = IntAttribute(element, "cols", 1);
  // The lower limit also catches text that is not a number, which IntAttribute turns into 0, and
  // keeps MergeAlphaGrid from meeting a grid without cels.
  if (entry->rows < 1 || entry->cols < 1 || entry->rows > kMaxCels || entry->cols > kMaxCels) {
    return RecordFailure("Invalid cel grid.");
  }

  int kind = ANIM_NONE;
  if (const std::string* anim = Find(element, "anim")) {
    if (EqualsIgnoringCase(*anim, "none")) {
      kind = ANIM_NONE;
    } else if (EqualsIgnoringCase(*anim, "once")) {
      kind = ANIM_ONCE;
    } else if (EqualsIgnoringCase(*anim, "loop")) {
      kind = ANIM_LOOP;
    } else if (EqualsIgnoringCase(*anim, "pingpong")) {
      kind = ANIM_PING_PONG;
    } else {
      return RecordFailure("Invalid animation type.");
    }
  }
  entry->animation.mKind = kind;
  if (kind != ANIM_NONE) {
    // The animation's own default delay serves as the fallback, so leaving the attribute out
    // changes nothing.
    entry->animation.mDelay = IntAttribute(element, "framedelay", entry->animation.mDelay);
    if (const std::string* value = Find(element, "perframedelay")) {
      entry->animation.mFrameDelays = ReadIntList(*value);
    }
    if (const std::string* value = Find(element, "framemap")) {
      entry->animation.mFrameOrder = ReadIntList(*value);
    }
    // The frame count is the longer side of the grid, so a strip of 1 row and 8 columns has 8
    // frames. The delay and order lists are stored before this call.
    entry->animation.SetupFrames(std::max(entry->rows, entry->cols), IntAttribute(element, "begindelay", 0),
                                 IntAttribute(element, "enddelay", 0));
  }
  return true;
}

// Declares a font and sorts out only the system kind; the other sources are told apart in
// LoadFontEntry.
bool ResourceManager::ParseFontEntry(const XMLElement& element) {
  auto owned = std::make_unique<FontRes>();
  FontRes* entry = owned.get();
  if (!ParseCommonAttributes(element, entry, mFontMap)) {
    return false;
  }
  owned.release();
  if (const std::string* value = Find(element, "image")) {
    // Taken as written: the default folder is not added here, unlike for an image's alpha files.
    entry->imagePath = *value;
  }
  if (const std::string* value = Find(element, "tags")) {
    entry->tags = *value;
  }
  static const std::string kSysPrefix = "!sys:";
  // "!sys:Arial" arrives intact because ParseCommonAttributes leaves '!' paths alone. It is cut
  // down to "Arial", and sysFont remembers the kind from then on.
  if (entry->path.compare(0, kSysPrefix.size(), kSysPrefix) == 0) {
    entry->sysFont = true;
    entry->path = entry->path.substr(kSysPrefix.size());
    entry->size = IntAttribute(element, "size", 0);
    // A missing size and one that is not a number both come out as 0 and are refused here.
    if (entry->size < 1) {
      return RecordFailure("SysFont needs point size");
    }
    entry->bold = Has(element, "bold");
    entry->italic = Has(element, "italic");
    entry->underline = Has(element, "underline");
    entry->shadow = Has(element, "shadow");
  }
  return true;
}

// Changes only the defaults that are given, and only for entries that follow, since paths and ids
// are put together as each entry is parsed.
bool ResourceManager::ParseDefaults(const XMLElement& element) {
  if (const std::string* path = Find(element, "path")) {
    // Ends the folder with a slash, because entry paths are appended to it directly: "images" and
    // "ball" give "images/ball".
    mDefaultPath = RemoveTrailingSlash(*path) + "/";
  }
  if (const std::string* prefix = Find(element, "idprefix")) {
    mDefaultIdPrefix = RemoveTrailingSlash(*prefix);
  }
  return true;
}

} // namespace Kivo
