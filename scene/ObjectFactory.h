// The object factory: archive type code -> a new default-constructed object of its kind. Each
// kind registers itself from its own file with KIVO_REGISTER_OBJECT_KIND; codes without a
// registered kind give a plain sObj.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class sObj;

using ObjectCreator = std::unique_ptr<sObj> (*)();

// A kind the scene archive knows: its type code, its class and the word that names it in scene
// descriptions.
struct ObjectKind {
  std::int32_t typeCode;
  const char* className;
  const char* word;
};

// Code 1 stands for a plain object; the archive gives a plain object for any unlisted code too.
const std::vector<ObjectKind>& ArchiveObjectKinds();
const ObjectKind* FindObjectKind(std::int32_t typeCode);
const ObjectKind* FindObjectKindByWord(std::string_view word);

// True, so that a file can register from a static initialiser; a second registration of a code
// replaces the first.
bool RegisterObjectKind(std::int32_t typeCode, ObjectCreator creator);
bool IsObjectKindRegistered(std::int32_t typeCode);

std::unique_ptr<sObj> CreateObjByType(std::int32_t typeCode);

#define KIVO_REGISTER_OBJECT_KIND(typeCode, Kind)                                                            \
  namespace {                                                                                                \
  const bool kRegistered##Kind =                                                                             \
      RegisterObjectKind(typeCode, []() -> std::unique_ptr<sObj> { return std::make_unique<Kind>(); });      \
  }
