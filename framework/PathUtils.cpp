/*
 * Works on paths purely as text and does not touch the disk, so a result may name something that
 * does not exist. Resolving takes the drive off the base, lets the leading components of the
 * relative path edit the folder that remains, then joins the parts and unifies their separators.
 * The other helpers cut or extend a string at its last separator, its last dot or its end.
 */
#include "framework/PathUtils.h"

namespace Kivo {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::size_t LastSeparator(const std::string& path) {
  return path.find_last_of("\\/");
}

} // namespace

std::string ResolveRelativePath(const std::string& path, const std::string& base) {
  // A drive letter marks the path as complete, so it comes back with its separators as written.
  if (path.size() >= 2 && path[1] == ':') {
    return path;
  }
  const bool backslash = path.find('\\') != std::string::npos || base.find('\\') != std::string::npos;
  const char separator = backslash ? '\\' : '/';
  const char other = backslash ? '/' : '\\';

  std::string drive;
  std::string working = base;
  if (base.size() >= 2 && base[1] == ':') {
    drive = base.substr(0, 2);
    working = base.substr(2);
  }
  if (!working.empty() && !IsSeparator(working.back())) {
    working.push_back(separator);
  }

  std::string rest = path;
  // A relative base can be used up; remaining components then stay in rest, so ../../x against
  // data gives ../x.
  while (!working.empty()) {
    const std::size_t split = rest.find_first_of("\\/");
    if (split == std::string::npos) {
      break;
    }
    const std::string component = rest.substr(0, split);
    rest.erase(0, split + 1);
    if (component == ".") {
      continue;
    }
    if (component == "..") {
      // The working base always ends with a separator here.
      const std::size_t nameEnd = working.size() - 1;
      const std::size_t previous =
          nameEnd == 0 ? std::string::npos : working.find_last_of("\\/", nameEnd - 1);
      const std::size_t nameStart = previous == std::string::npos ? 0 : previous + 1;
      // A base that already climbs has no name to remove, so ../ grows to ../../ instead.
      if (working.compare(nameStart, nameEnd - nameStart, "..") == 0 && nameEnd - nameStart == 2) {
        working += "..";
        working.push_back(separator);
      } else if (working.size() == 1) {
        // Above the root is the root; dropping it would turn an absolute path into a relative one.
      } else {
        working.erase(nameStart);
      }
      continue;
    }
    if (component.empty()) {
      // A leading separator restarts at the root but keeps the drive: \a against C:\game gives
      // C:\a.
      working.assign(1, separator);
    } else {
      working += component;
      working.push_back(separator);
    }
    break;
  }

  std::string result = drive + working + rest;
  for (char& c : result) {
    if (c == other) {
      c = separator;
    }
  }
  return result;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t last = LastSeparator(path);
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string FileStemOf(const std::string& path) {
  const std::size_t last = LastSeparator(path);
  const std::size_t nameStart = last == std::string::npos ? 0 : last + 1;
  const std::size_t dot = path.rfind('.');
  // A dot in a folder name does not count: v1.2/readme yields readme.
  if (dot != std::string::npos && dot >= nameStart) {
    return path.substr(nameStart, dot - nameStart);
  }
  return path.substr(nameStart);
}

std::string RemoveTrailingSlash(const std::string& path) {
  if (!path.empty() && IsSeparator(path.back())) {
    return path.substr(0, path.size() - 1);
  }
  return path;
}

std::string AddTrailingSlash(const std::string& path) {
  if (path.empty() || IsSeparator(path.back())) {
    return path;
  }
  return path + '\\';
}

} // namespace Kivo
