// MP3 sound effects need the FMOD library, which this platform does not provide.
#include "audio/DSoundManager.h"

namespace Kivo {

bool DSoundManager::LoadMp3ViaFmod(unsigned, const std::string&) {
  return false;
}

} // namespace Kivo
