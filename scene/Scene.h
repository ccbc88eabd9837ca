// The flat list of the objects loaded for one or more layouts, in pre-order of each layout's
// tree. The Scene owns its objects; DeleteScene releases and destroys them.
#pragma once

#include <string>
#include <vector>

class sObj;

using Scene = std::vector<sObj*>;

// The first object in list order whose name is exactly `name`; null when none.
sObj* FindObject(const Scene& scene, const std::string& name);
