// Fixtures of the resource manager tests: an application that records its error boxes, a sound
// manager that records what it is asked, and manifests written into the test's own folder.
#pragma once

#include "ImageLibTestFiles.h"

#include "audio/SoundManager.h"
#include "framework/KivoAppBase.h"
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace restest {

// Stands in for the sound side and the error display of the application, so that a test can load a
// manifest and then look at what the resource manager did. Load writes the text to manifestPath
// through WriteText and passes that path to LoadManifest. The results are then read from
// errorBoxes, from Image and from the maps of the recorder that InstallSounds puts into the
// application. The recorder has to be installed before a load whose sounds it should see.
class RecordingSounds : public Kivo::SoundManager {
public:
  // The first slot handed out while nothing is loaded; a negative value makes FindFreeSoundId
  // report that no slot is free.
  int nextFree = 7;
  // When false, LoadSoundAt refuses before it records anything, so the count and the next free
  // slot stay as they were.
  bool loadSucceeds = true;
  std::map<unsigned, std::string> loaded;
  std::map<unsigned, double> volumes;
  std::map<unsigned, int> pans;
  std::vector<unsigned> released;

  bool IsInitialized() override { return true; }
  Kivo::SoundId LoadSoundByName(const std::string&) override { return -1; }
  bool LoadSoundAt(unsigned id, const std::string& fileName) override {
    if (!loadSucceeds) {
      return false;
    }
    loaded[id] = fileName;
    return true;
  }
  void ReleaseSound(unsigned id) override {
    // The list keeps repeated releases of one id, while the map entry can go only once.
    released.push_back(id);
    loaded.erase(id);
  }
  void SetVolumeScale(double) override {}
  bool SetBaseVolume(unsigned id, double volume) override {
    volumes[id] = volume;
    return true;
  }
  bool SetBasePan(unsigned id, int pan) override {
    pans[id] = pan;
    return true;
  }
  Kivo::SoundInstance* CreateInstance(unsigned) override { return nullptr; }
  void ReleaseAllSounds() override {}
  void ReleaseAllChannels() override {}
  double GetSystemVolume() override { return 1.0; }
  void SetSystemVolume(double) override {}
  void NoOpHook() override {}
  void SetWindow(HWND) override {}
  void StopAll() override {}
  // Each load takes the next slot, as a real manager's search would.
  Kivo::SoundId FindFreeSoundId() override {
    return nextFree < 0 ? -1 : nextFree + static_cast<int>(loaded.size());
  }
  int CountLoadedSounds() override { return static_cast<int>(loaded.size()); }
};

class App : public Kivo::KivoAppBase {
public:
  std::vector<std::string> errorBoxes;
  bool captureErrors = true;

  App() {
    productName = "ResourceManagerTest";
    commandLineRead = true;
  }
  void ShowErrorBox(const std::string& text) override {
    if (captureErrors) {
      errorBoxes.push_back(text);
    } else {
      // With capturing off, the text takes the normal path of the base class.
      Kivo::KivoAppBase::ShowErrorBox(text);
    }
  }
};

class ResourceTest : public ::testing::Test {
protected:
  // Declared first because members are initialised in this order: manager is bound to a member of
  // app, and manifestPath is built from folder.
  App app;
  Kivo::ResourceManager& manager = *app.resourceManager;
  std::string folder = ImageLibTest::Folder();
  std::string manifestPath = folder + "data.xml";

  void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // ASSERT_TRUE returns from the function it stands in, so it needs a helper that returns void.
    ASSERT_TRUE(out.good()) << path;
  }
  // The body of one "Resources" group after a SetDefaults that points at the test folder.
  std::string Manifest(const std::string& body, const std::string& group = "Main") {
    return "<?xml version=\"1.0\"?>\n<ResourceManifest>\n<Resources id=\"" + group +
           "\">\n<SetDefaults path=\"" + folder + "\"/>\n" + body + "</Resources>\n</ResourceManifest>\n";
  }
  bool Load(const std::string& text) {
    WriteText(manifestPath, text);
    return manager.LoadManifest(manifestPath);
  }
  std::string Suffix(int line) const {
    return " on Line " + std::to_string(line) + " in File '" + manifestPath + "'";
  }
  Kivo::ResourceManager::ImageRes* Image(const std::string& id) {
    // An unknown id gives null; a found entry stays owned by the manager's map.
    auto found = manager.mImageMap.find(id);
    return found == manager.mImageMap.end()
               ? nullptr
               : static_cast<Kivo::ResourceManager::ImageRes*>(found->second.get());
  }
  RecordingSounds* InstallSounds() {
    auto* sounds = new RecordingSounds();
    app.soundManager = sounds; // the application deletes it
    return sounds;
  }
};

} // namespace restest
