// The scene archive "data\data.dtm": opened once at start-up for its header, name table and
// resource list; each layout is read again from the file when a screen loads it.
#pragma once

#include "scene/DataArchiveFormat.h"
#include "scene/ResourceRecord.h"
#include "scene/Scene.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kivo {
class Image;
}

inline constexpr const char* kDataArchivePath = "data\\data.dtm";

extern std::unique_ptr<DataArchiveHeader> gArchiveHeader;
extern std::vector<DataArchiveEntry> gArchiveNameTable;

// False when the file cannot be opened or its name table or resource list cannot be read; each
// failure also leaves a line naming the file in the debug output.
bool OpenDataArchive();
bool ReadArchiveNameTable(std::FILE* file);
bool LoadResourceList(std::FILE* file);
// Frees the header and the name table and deletes every loaded resource image; the resource
// records stay.
void CloseDataArchive();

bool HasScene(const std::string& name);
// Appends the layout's objects in pre-order. False, with the Scene unchanged, for an unknown name,
// a file that does not open or a record that does not fit in the file.
bool LoadScene(const std::string& name, Scene& scene);
// The layout's object records as stored, in pre-order: nothing is built and no picture is loaded.
bool ReadSceneRecords(const std::string& name, std::vector<ParsedObjectRecord>& records);
// Releases and destroys every object, then empties the Scene.
void DeleteScene(Scene& scene);
// Resolves the event objects of every animation of every object by name within the Scene.
void BindAnimationEvents(Scene& scene);

// Null for an unknown key or an image that does not load. The resource list keeps the image.
Kivo::Image* GetResImage(const std::string& key);
// Deletes a loaded image that is not a preload one.
void ReleaseResImage(const std::string& key);
// Loads every preload image not loaded yet; `progress` (may be empty) receives from .. to as the
// list is walked, once per record.
void PreloadResources(float from, float to, const std::function<void(float)>& progress = {});

// Builds a resource record from one group of the list, starting from the previous record's
// values; the image is not loaded.
void ReadResourceRecord(const PropertyList& group, ResourceRecord& record);
