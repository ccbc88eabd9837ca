/*
 * Keeps two separate tables keyed by type code: a fixed list of kinds, searched by code or by
 * word, and a map of creator functions filled through registration. Creation looks only at the
 * map, so a listed code without a creator still gives a plain sObj.
 */
#include "scene/ObjectFactory.h"

#include "scene/sObj.h"

#include <map>

namespace {

// Filled from static initialisers of other files, so it is built on first use.
std::map<std::int32_t, ObjectCreator>& Creators() {
  static std::map<std::int32_t, ObjectCreator> creators;
  return creators;
}

} // namespace

const std::vector<ObjectKind>& ArchiveObjectKinds() {
  static const std::vector<ObjectKind> kinds = {
      {0, "sObjMain", "main"},
      {1, "sObj", "object"},
      {3, "sObjSprite", "sprite"},
      {4, "sObjButton", "button"},
      {5, "sObjText", "text"},
      {6, "sObjProgress", "progress"},
      {7, "sObjGameSprite", "gamesprite"},
      {8, "sObjEditBox", "editbox"},
      {9, "sObjWater", "water"},
      {10, "sObjListbox", "listbox"},
      {11, "sObjCheck", "check"},
      {12, "sObjSlideBar", "slidebar"},
      {13, "sObjCloud", "cloud"},
      {14, "sObjLeaf", "leaf"},
      {15, "sObjEff", "effect"},
      {16, "sObjBaloon", "balloon"},
      {17, "sObjSound", "sound"},
      {18, "sObjQuad", "quad"},
      {19, "sCamera", "camera"},
  };
  return kinds;
}

const ObjectKind* FindObjectKind(std::int32_t typeCode) {
  for (const ObjectKind& kind : ArchiveObjectKinds()) {
    if (kind.typeCode == typeCode) {
      // Points into the static list, which is never changed after it is built, so the pointer
      // stays good.
      return &kind;
    }
  }
  return nullptr;
}

const ObjectKind* FindObjectKindByWord(std::string_view word) {
  for (const ObjectKind& kind : ArchiveObjectKinds()) {
    if (word == kind.word) {
      return &kind;
    }
  }
  return nullptr;
}

bool RegisterObjectKind(std::int32_t typeCode, ObjectCreator creator) {
  Creators()[typeCode] = creator;
  return true;
}

bool IsObjectKindRegistered(std::int32_t typeCode) {
  return Creators().count(typeCode) != 0;
}

std::unique_ptr<sObj> CreateObjByType(std::int32_t typeCode) {
  const auto found = Creators().find(typeCode);
  // find is used because operator[] would insert the unknown code, and IsObjectKindRegistered
  // would then report it as registered. A code registered with a null creator also falls through
  // to the plain object.
  if (found != Creators().end() && found->second != nullptr) {
    return found->second();
  }
  return std::make_unique<sObj>();
}
