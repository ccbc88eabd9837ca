// The registry functions on the process's copy of the registry file.
#include "platform/win32/Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/win32/registry/RegistryStore.h"

namespace {

using KivoRegistry::Key;
using KivoRegistry::Store;
using KivoRegistry::Tree;
using KivoRegistry::Value;

// Values are small settings; anything this large is a caller's mistake, not a setting.
constexpr DWORD kMaxValueSize = KivoRegistry::kMaxValueSize;

// What a handle stands for. It holds a path, not the key itself, so the key can be deleted while
// the handle is open; the value functions look the path up again on each call.
struct OpenKey {
  std::string path;
  REGSAM access = 0;
};

// Guards gHandles only. Resolve copies the entry and lets go, so the lock is not held while the
// store is used.
std::mutex gHandleLock;
// The handle is the address of its OpenKey, so it is unique for as long as it is open.
std::unordered_map<HKEY, std::unique_ptr<OpenKey>> gHandles;

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

// The key's path and the access it was opened with; false for a handle that is not open.
bool Resolve(HKEY key, OpenKey& out) {
  // The two roots are fixed handles that are not in gHandles; they need no opening and have full
  // access.
  if (key == HKEY_CURRENT_USER) {
    out = {"HKEY_CURRENT_USER", KEY_ALL_ACCESS};
    return true;
  }
  if (key == HKEY_LOCAL_MACHINE) {
    out = {"HKEY_LOCAL_MACHINE", KEY_ALL_ACCESS};
    return true;
  }
  std::lock_guard<std::mutex> hold(gHandleLock);
  const auto found = gHandles.find(key);
  if (found == gHandles.end()) {
    return false;
  }
  // A copy, because another thread may close the handle and free the entry once the lock is
  // released.
  out = *found->second;
  return true;
}

// The full path of a subkey; empty components ("a\\b", a trailing '\') are dropped.
std::string Join(const std::string& base, LPCSTR subKey) {
  std::string path = base;
  // A null or empty subkey names the base key itself.
  if (subKey == nullptr) {
    return path;
  }
  const char* start = subKey;
  while (*start != '\0') {
    const char* end = std::strchr(start, '\\');
    const std::size_t length = end == nullptr ? std::strlen(start) : static_cast<std::size_t>(end - start);
    if (length > 0) {
      path.push_back('\\');
      path.append(start, length);
    }
    start += length;
    if (*start == '\\') {
      ++start;
    }
  }
  return path;
}

HKEY NewHandle(const std::string& path, REGSAM access) {
  auto open = std::make_unique<OpenKey>();
  open->path = path;
  open->access = access;
  HKEY handle = reinterpret_cast<HKEY>(open.get());
  std::lock_guard<std::mutex> hold(gHandleLock);
  // Moving the unique_ptr does not move the object, so the address taken above stays the right
  // handle.
  gHandles.emplace(handle, std::move(open));
  return handle;
}

// Looks at the first path not below the prefix; this relies on the tree's order keeping paths with
// a common start together. The trailing backslash in the prefix stops "A\Bc" from counting as a
// subkey of "A\B".
bool HasSubkeys(const Tree& tree, const std::string& path) {
  const std::string prefix = path + '\\';
  const auto next = tree.lower_bound(prefix);
  return next != tree.end() && next->first.size() > prefix.size() &&
         KivoRegistry::EqualNoCase(next->first.substr(0, prefix.size()), prefix);
}

// A null name and an empty one both mean the key's unnamed value.
std::string ValueName(LPCSTR name) {
  return name == nullptr ? std::string() : std::string(name);
}

} // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, SECURITY_ATTRIBUTES*,
                     PHKEY result, LPDWORD disposition) {
  if (result == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  *result = nullptr;
  OpenKey base;
  if (!Resolve(key, base)) {
    return ERROR_INVALID_HANDLE;
  }
  const std::string path = Join(base.path, subKey);
  if (!KivoRegistry::KeyPathWithinLimits(path)) {
    return ERROR_INVALID_PARAMETER;
  }
  DWORD how = REG_OPENED_EXISTING_KEY;
  const bool exists = Store::Instance().Read([&](const Tree& tree) { return tree.count(path) > 0; });
  // With no subkey the path equals the base, and the caller just gets another handle to the same
  // key.
  if (!exists && path != base.path) {
    // Creating is judged by the access of the handle passed in, not by the access asked for the
    // new one.
    if ((base.access & KEY_CREATE_SUB_KEY) == 0) {
      return ERROR_ACCESS_DENIED;
    }
    const long status = Store::Instance().Modify([&](Tree& tree, bool& changed) -> long {
      // Another thread may have created the key between the Read and this Modify; it then counts
      // as opened, not created.
      if (tree.count(path) > 0) {
        return ERROR_SUCCESS;
      }
      if (!KivoRegistry::AddKeyWithAncestors(tree, path)) {
        return ERROR_NOT_ENOUGH_MEMORY;
      }
      changed = true;
      how = REG_CREATED_NEW_KEY;
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) {
      return static_cast<LONG>(status);
    }
  }
  *result = NewHandle(path, access);
  if (disposition != nullptr) {
    *disposition = how;
  }
  return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (result == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  *result = nullptr;
  OpenKey base;
  if (!Resolve(key, base)) {
    return ERROR_INVALID_HANDLE;
  }
  const std::string path = Join(base.path, subKey);
  // A path without a backslash is a root, which can be opened even when the tree has no entry for
  // it.
  const bool isRoot = path.find('\\') == std::string::npos;
  const bool exists =
      isRoot || Store::Instance().Read([&](const Tree& tree) { return tree.count(path) > 0; });
  if (!exists) {
    return ERROR_FILE_NOT_FOUND;
  }
  *result = NewHandle(path, access);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> hold(gHandleLock);
  // Erasing also frees the OpenKey. Closing the same handle twice in a row gives
  // ERROR_INVALID_HANDLE the second time.
  return gHandles.erase(key) > 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  OpenKey open;
  if (!Resolve(key, open)) {
    return ERROR_INVALID_HANDLE;
  }
  if ((open.access & KEY_SET_VALUE) == 0) {
    return ERROR_ACCESS_DENIED;
  }
  // Null data is fine with size zero, which stores an empty value. The size is checked before
  // copying, so an oversized request allocates nothing.
  if ((data == nullptr && size > 0) || size > kMaxValueSize) {
    return ERROR_INVALID_PARAMETER;
  }
  Value value;
  value.type = type;
  if (size > 0) {
    value.data.assign(data, data + size);
  }
  // The five bytes of "ab\0cd" are stored as the three of "ab\0"; "ab" passed without a terminator
  // is also stored as three.
  if (IsStringType(type)) {
    // Stored up to the first zero and always terminated, so every read gets a terminated text.
    const auto zero = std::find(value.data.begin(), value.data.end(), 0);
    value.data.erase(zero, value.data.end());
    value.data.push_back(0);
  }
  const std::string name = ValueName(valueName);
  // Checked again because the added terminator can push a text of exactly the maximum size one
  // byte over.
  if (value.data.size() > kMaxValueSize || name.size() > KivoRegistry::kMaxValueNameLength) {
    return ERROR_INVALID_PARAMETER;
  }
  const bool isRoot = open.path.find('\\') == std::string::npos;
  return static_cast<LONG>(Store::Instance().Modify([&](Tree& tree, bool& changed) -> long {
    auto found = tree.find(open.path);
    // A missing ordinary key was deleted after this handle was opened. A root gets its entry when
    // its first value is set.
    if (found == tree.end()) {
      if (!isRoot) {
        return ERROR_KEY_DELETED;
      }
      found = tree.emplace(open.path, Key()).first;
    }
    auto& values = found->second.values;
    const auto existing = values.find(name);
    // Setting an equal value leaves changed unset, as nothing in the tree differs.
    if (existing != values.end() && existing->second == value) {
      return ERROR_SUCCESS;
    }
    // emplace leaves an existing entry alone, so the old value has to go first.
    if (existing != values.end()) {
      values.erase(existing);
    }
    values.emplace(name, value);
    changed = true;
    return ERROR_SUCCESS;
  }));
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  OpenKey open;
  if (!Resolve(key, open)) {
    return ERROR_INVALID_HANDLE;
  }
  if ((open.access & KEY_QUERY_VALUE) == 0) {
    return ERROR_ACCESS_DENIED;
  }
  // Without a size there is no telling how much the buffer holds.
  if (data != nullptr && size == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  const std::string name = ValueName(valueName);
  const bool isRoot = open.path.find('\\') == std::string::npos;
  return Store::Instance().Read([&](const Tree& tree) -> LONG {
    const auto found = tree.find(open.path);
    if (found == tree.end()) {
      return isRoot ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    }
    const auto value = found->second.values.find(name);
    if (value == found->second.values.end()) {
      return ERROR_FILE_NOT_FOUND;
    }
    const Value& stored = value->second;
    const auto needed = static_cast<DWORD>(stored.data.size());
    if (type != nullptr) {
      *type = stored.type;
    }
    // With no buffer this is a size query: the type and needed size are filled in and the call
    // succeeds.
    if (data == nullptr) {
      if (size != nullptr) {
        *size = needed;
      }
      return ERROR_SUCCESS;
    }
    // The same variable brings the buffer's size in and takes the needed size out, so it must be
    // read before it is overwritten.
    const DWORD room = *size;
    *size = needed;
    if (room < needed) {
      // "hello" is stored as 6 bytes; with room for 4 the caller gets "hel" and a zero, size 6 and
      // ERROR_MORE_DATA. Other types leave the buffer untouched.
      if (IsStringType(stored.type) && room > 0) {
        std::memcpy(data, stored.data.data(), room - 1);
        data[room - 1] = 0;
      }
      return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (needed > 0) {
      std::memcpy(data, stored.data.data(), needed);
    }
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  OpenKey open;
  if (!Resolve(key, open)) {
    return ERROR_INVALID_HANDLE;
  }
  if ((open.access & KEY_SET_VALUE) == 0) {
    return ERROR_ACCESS_DENIED;
  }
  const std::string name = ValueName(valueName);
  const bool isRoot = open.path.find('\\') == std::string::npos;
  return static_cast<LONG>(Store::Instance().Modify([&](Tree& tree, bool& changed) -> long {
    const auto found = tree.find(open.path);
    if (found == tree.end()) {
      // A root without an entry merely has no values yet, while any other missing key was deleted.
      return isRoot ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    }
    if (found->second.values.erase(name) == 0) {
      return ERROR_FILE_NOT_FOUND;
    }
    changed = true;
    return ERROR_SUCCESS;
  }));
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  // Only null is refused; an empty subkey names the handle's own key, which is then the one
  // deleted.
  if (subKey == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  OpenKey base;
  if (!Resolve(key, base)) {
    return ERROR_INVALID_HANDLE;
  }
  const std::string path = Join(base.path, subKey);
  // The roots themselves cannot be deleted.
  if (path.find('\\') == std::string::npos) {
    return ERROR_ACCESS_DENIED;
  }
  return static_cast<LONG>(Store::Instance().Modify([&](Tree& tree, bool& changed) -> long {
    const auto found = tree.find(path);
    if (found == tree.end()) {
      return ERROR_FILE_NOT_FOUND;
    }
    // Keys are stored by full path, so erasing a parent would leave its subkeys behind without
    // one. Callers have to delete from the deepest key upwards.
    if (HasSubkeys(tree, path)) {
      return ERROR_ACCESS_DENIED;
    }
    // Handles still open on this key stay in gHandles and must still be closed; reading or setting
    // values through them now gives ERROR_KEY_DELETED unless the key is created again.
    tree.erase(found);
    changed = true;
    return ERROR_SUCCESS;
  }));
}
