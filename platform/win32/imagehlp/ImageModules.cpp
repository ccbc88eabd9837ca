// Loaded images as the crash report sees them: which image holds an address, its file, its
// sections (the loadable segments), and whether memory may be written.
#include "platform/win32/ImageHlp.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

// Carries the request into the dl_iterate_phdr callback and the answer back out. headers may be
// null when only the name or the count is wanted.
struct ImageSearch {
  std::uintptr_t base;
  IMAGE_SECTION_HEADER* headers;
  int capacity;
  int count;
  bool found;
  char name[4096];
};

// Adds the load bias to the first loadable segment's address and rounds down to a page: bias 0 and
// address 0x401234 with 4096-byte pages give 0x401000. The bias alone would not do, since it is 0
// for a program linked at a fixed address.
std::uintptr_t FirstLoadAddress(const dl_phdr_info* info) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      return (info->dlpi_addr + info->dlpi_phdr[i].p_vaddr) & ~static_cast<std::uintptr_t>(getpagesize() - 1);
    }
  }
  return 0;
}

int VisitImage(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<ImageSearch*>(data);
  const std::uintptr_t base = FirstLoadAddress(info);
  // An image without loadable segments yields base 0, so the zero test keeps a null module from
  // matching it.
  if (base != search->base || base == 0) {
    return 0;
  }
  search->found = true;
  std::snprintf(search->name, sizeof(search->name), "%s", info->dlpi_name != nullptr ? info->dlpi_name : "");
  int index = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) {
      continue;
    }
    // Segments beyond capacity are counted but not stored, so count can be larger than the number
    // of headers filled in.
    if (index < search->capacity && search->headers != nullptr) {
      IMAGE_SECTION_HEADER& header = search->headers[index];
      std::memset(&header, 0, sizeof(header));
      // The name field holds 8 bytes; the modulo keeps the longest name at "LOAD999", 7 characters
      // plus the NUL.
      std::snprintf(reinterpret_cast<char*>(header.Name), sizeof(header.Name), "LOAD%d", (index + 1) % 1000);
      // Relative to the image base, so a segment mapped at 0x401000 in an image based at 0x400000
      // gets 0x1000.
      header.VirtualAddress = static_cast<DWORD>(info->dlpi_addr + segment.p_vaddr - base);
      header.Misc.VirtualSize = static_cast<DWORD>(segment.p_memsz);
      header.SizeOfRawData = static_cast<DWORD>(segment.p_filesz);
      header.PointerToRawData = static_cast<DWORD>(segment.p_offset);
      // These are the ELF PF_ bits copied as they are, not IMAGE_SCN_ values, and readers must
      // test them as such.
      header.Characteristics = static_cast<DWORD>(segment.p_flags);
    }
    ++index;
  }
  search->count = index;
  // A nonzero return ends the iteration, since the image has been found.
  return 1;
}

// Callers pass an uninitialised ImageSearch, so every field the callback or the caller may read is
// set here first.
bool FindImage(HMODULE module, ImageSearch& search, IMAGE_SECTION_HEADER* headers, int capacity) {
  search.base = reinterpret_cast<std::uintptr_t>(module);
  search.headers = headers;
  search.capacity = capacity;
  search.count = 0;
  search.found = false;
  search.name[0] = '\0';
  dl_iterate_phdr(&VisitImage, &search);
  return search.found;
}

} // namespace

// Answers only for addresses that dladdr places inside a loaded image; heap and stack addresses
// give 0. The region is always one page, and the protection is a fixed value rather than the
// page's real one. AllocationBase is the image base.
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length) {
  Dl_info info{};
  if (buffer == nullptr || length < sizeof(MEMORY_BASIC_INFORMATION) || dladdr(address, &info) == 0 ||
      info.dli_fbase == nullptr) {
    return 0;
  }
  const std::uintptr_t page = static_cast<std::uintptr_t>(getpagesize());
  std::memset(buffer, 0, sizeof(*buffer));
  buffer->BaseAddress = reinterpret_cast<PVOID>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
  buffer->AllocationBase = info.dli_fbase;
  buffer->AllocationProtect = PAGE_EXECUTE_READ;
  buffer->RegionSize = page;
  buffer->State = MEM_COMMIT;
  buffer->Protect = PAGE_EXECUTE_READ;
  buffer->Type = MEM_IMAGE;
  return sizeof(MEMORY_BASIC_INFORMATION);
}

BOOL IsBadWritePtr(LPVOID address, UINT_PTR size) {
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address);
  if (size == 0) {
    return FALSE;
  }
  // The second test catches a range that wraps past the end of the address space.
  if (address == nullptr || start + size < start) {
    return TRUE;
  }
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) {
    // With no map to consult, the memory is reported as not writable.
    return TRUE;
  }
  // Mappings are listed in address order; adjacent writable ones may cover the range together.
  std::uintptr_t covered = start;
  char line[512];
  // For start 0x1800 and size 0x1000, writable mappings 0x1000-0x2000 and 0x2000-0x3000 move
  // covered to 0x2000 and then 0x3000, past the end at 0x2800. After a gap no later mapping
  // contains covered, so the loop runs out and the answer is TRUE.
  while (covered < start + size && std::fgets(line, sizeof(line), maps) != nullptr) {
    std::uintptr_t low = 0, high = 0;
    char permissions[8] = {};
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s", &low, &high, permissions) != 3) {
      continue;
    }
    if (low <= covered && covered < high) {
      // Permissions read like "rw-p", with the write flag in second place.
      if (permissions[1] != 'w') {
        break;
      }
      covered = high;
    }
  }
  std::fclose(maps);
  return covered >= start + size ? FALSE : TRUE;
}

// Returns the image's full segment count, which may exceed capacity, so callers must not read past
// the headers they supplied. An unknown module gives 0.
int KivoImageSectionHeaders(HMODULE module, IMAGE_SECTION_HEADER* headers, int capacity) {
  ImageSearch search;
  return FindImage(module, search, headers, capacity) ? search.count : 0;
}

std::size_t KivoImageFileName(HMODULE module, LPSTR fileName, std::size_t size) {
  if (fileName == nullptr || size == 0) {
    return 0;
  }
  fileName[0] = '\0';
  ImageSearch search;
  if (!FindImage(module, search, nullptr, 0)) {
    return 0;
  }
  // The loader lists the main program with an empty name, so its path comes from /proc instead.
  if (search.name[0] == '\0') {
    // The program itself.
    ssize_t n = readlink("/proc/self/exe", search.name, sizeof(search.name) - 1);
    // readlink adds no terminator and returns -1 on failure, which leaves an empty name here.
    search.name[n > 0 ? n : 0] = '\0';
  }
  std::snprintf(fileName, size, "%s", search.name);
  // The length is taken after any truncation to size, so it describes what fileName really holds.
  return std::strlen(fileName);
}
