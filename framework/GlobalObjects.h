// The engine's process-wide objects that belong to no other file: built before the entry point,
// destroyed after it.
#pragma once

#include <string>

namespace Kivo {

class Buffer;

// The button labels of dialogs.
extern std::string DialogYesLabel;
extern std::string DialogNoLabel;
extern std::string DialogOkLabel;
extern std::string DialogCancelLabel;

// The file attached to a crash upload, and whether it is wanted.
extern std::string CrashAttachmentName;
extern bool CrashAttachmentWanted;

// Reads the whole crash attachment into `buffer`; false (buffer untouched) when it does not open.
bool LoadCrashAttachment(Buffer& buffer);

} // namespace Kivo
