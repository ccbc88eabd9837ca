// Each function asks the registered interface; without one, the C library reads the folder file.
#include "resources/PakFile.h"

// The folder path builds the same kind of handle as PakInterface::Open does for a folder file: no
// entry, only the C file.
PakFile* PakFileOpen(const char* name, const char* mode) {
  if (PakInterface* pak = FindPakInterface()) {
    return pak->Open(name, mode);
  }
  if (name == nullptr || mode == nullptr) {
    return nullptr;
  }
  std::FILE* file = KivoFileOpen(name, mode);
  return file != nullptr ? new PakFile{nullptr, 0, file} : nullptr;
}

// Without an interface the result of fclose is passed on; PakInterface::Close returns 0 in every
// case.
int PakFileClose(PakFile* file) {
  if (PakInterface* pak = FindPakInterface()) {
    return pak->Close(file);
  }
  if (file == nullptr) {
    return 0;
  }
  int result = file->file != nullptr ? std::fclose(file->file) : 0;
  delete file;
  return result;
}

int PakFileSeek(PakFile* file, long offset, int origin) {
  if (PakInterface* pak = FindPakInterface()) {
    return pak->Seek(file, offset, origin);
  }
  return file != nullptr && file->file != nullptr ? std::fseek(file->file, offset, origin) : -1;
}

long PakFileTell(PakFile* file) {
  if (PakInterface* pak = FindPakInterface()) {
    return pak->Tell(file);
  }
  return file != nullptr && file->file != nullptr ? std::ftell(file->file) : -1;
}

// A null handle reads 0 elements, which a caller cannot tell from the end of the file.
std::size_t PakFileRead(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file) {
  if (PakInterface* pak = FindPakInterface()) {
    return pak->Read(buffer, elementSize, count, file);
  }
  return file != nullptr && file->file != nullptr ? std::fread(buffer, elementSize, count, file->file) : 0;
}

int PakFileGetChar(PakFile* file) {
  if (PakInterface* pak = FindPakInterface()) {
    return pak->GetChar(file);
  }
  return file != nullptr && file->file != nullptr ? std::fgetc(file->file) : -1;
}

// The interface takes the character first, the reverse of the order here.
int PakFileUngetChar(PakFile* file, int character) {
  if (PakInterface* pak = FindPakInterface()) {
    return pak->UngetChar(character, file);
  }
  return file != nullptr && file->file != nullptr ? std::ungetc(character, file->file) : -1;
}

// A null handle counts as ended, so loops waiting for the end stop. For a folder file, feof turns
// non-zero only after a read has run into the end.
int PakFileAtEnd(PakFile* file) {
  if (PakInterface* pak = FindPakInterface()) {
    return pak->AtEnd(file);
  }
  return file != nullptr && file->file != nullptr ? std::feof(file->file) : 1;
}
