// The process's copy of the registry file: reloaded when the file changed, written back atomically
// under a lock on a file beside it, so that two processes never lose each other's values.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/win32/registry/RegistryTree.h"

namespace KivoRegistry {

// $KIVO_REGISTRY, else $XDG_CONFIG_HOME/kivo/registry, else ~/.config/kivo/registry.
std::string RegistryFilePath();

class Store {
public:
  static Store& Instance();

  // Runs the reader on the current contents.
  template <typename Reader> auto Read(Reader&& reader) {
    std::lock_guard<std::mutex> hold(mLock);
    Refresh(false);
    return reader(static_cast<const Tree&>(mTree));
  }

  // Runs the change on the freshest contents under the file lock; when it returns 0 (success) and
  // says it changed something, the new contents are written before they become the process's.
  // The change's result is returned, or an error code when the file could not be written.
  long Modify(const std::function<long(Tree&, bool& changed)>& change);

private:
  struct Stamp {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedSec = 0;
    long long modifiedNsec = 0;
    long long changedSec = 0;
    long long changedNsec = 0;

    bool operator==(const Stamp&) const = default;
  };

  void Refresh(bool haveFileLock);
  void MoveAside(const std::string& path, const Stamp& damaged, const std::string& reason, bool haveFileLock);
  static void RemoveStaleTemporaryFiles(const std::string& path);
  bool WriteFile(const std::string& path, const std::string& text, Stamp& written);
  static Stamp StampOf(int fd);
  static Stamp StampOfPath(const std::string& path);

  std::mutex mLock;
  Tree mTree;
  std::string mPath;
  Stamp mStamp;
  bool mLoaded = false;
};

} // namespace KivoRegistry
