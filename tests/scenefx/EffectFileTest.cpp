// ".eff" files: the reader against the effect compiler, damaged files, and the compiler's
// refusals and its dump that compiles back to the same bytes.
#include "SceneFxSupport.h"

#include "platform/win32/kernel/DebugOutput.h"
#include "scene/ParticleEffect.h"
#include "scene/ParticleManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The second emitter leaves most fields unset to show the defaults. Its raw lines fill bytes no
// field uses: offset 0, and offset 300, which lies in the key's 128 bytes from 272 on but behind
// the zero that ends "noext" at 277.
const char* const kSparks = R"(# a burst and a glow
emitter
  flags rotated scaled additive
  life 1.5
  velocity_multiplier 0.98
  acceleration 0 0.02
  middle 0.3
  repeat 1
  start_look 0.5 0 255 200 100 255
  end_look 0.2 3 255 0 0 0
  emission 0.5
  delay 0.1
  rate 200
  position box 30 40 10 20
  velocity ring 0 0 1 2
  image data\images\effect\Spark.png
end
emitter
  flags toward 0x100
  position sector 5 6 3.14 0 5 30
  image noext
  raw 0 0102
  raw 300 ff
end
)";

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class EffectFiles : public ::testing::Test {
protected:
  // The resource list is global. Left filled, one test's "Spark" would be found by the next.
  void TearDown() override { gResourceRecords.clear(); }
};

} // namespace

TEST_F(EffectFiles, TheReaderTakesWhatTheCompilerWrites) {
  // Added before loading, because the effect looks up its images while it loads.
  Kivo::Image* spark = AddResource("Spark", Picture(4, 4, [](int, int) { return 0xFFFFFFFFu; }));
  const std::vector<std::uint8_t> bytes = CompileEffectText(kSparks);
  ASSERT_EQ(bytes.size(), 16u + 2 * 400u);
  ParticleEffect effect;
  ASSERT_TRUE(effect.LoadFromBytes(bytes.data(), bytes.size(), "sparks.eff"));
  ASSERT_EQ(effect.definitions.size(), 2u);
  const EmitterDefinition& a = effect.definitions[0];
  EXPECT_EQ(a.flags, kParticleRotated | kParticleScaled | kParticleAdditive);
  EXPECT_FLOAT_EQ(a.life, 1.5f);
  EXPECT_FLOAT_EQ(a.accelerationY, 0.02f);
  EXPECT_EQ(a.repeatCount, 1);
  EXPECT_FLOAT_EQ(a.startLook.green, 200.0f);
  EXPECT_FLOAT_EQ(a.middleLook.scale, 1.0f) << "unset fields keep their defaults";
  EXPECT_FLOAT_EQ(a.endLook.angle, 3.0f);
  EXPECT_EQ(a.rate, 200);
  EXPECT_EQ(a.positionDomain.kind, kDomainBox);
  EXPECT_EQ(a.positionDomain.v[0], 30.0f) << "stored as written; starting orders it";
  // Values don't fill the slots in the order written: the ring's third number is in v[8], the
  // sector's third in v[6].
  EXPECT_EQ(a.velocityDomain.v[8], 1.0f);
  EXPECT_STREQ(a.imageKey, "Spark") << "the last part less its extension";
  EXPECT_EQ(effect.images[0], spark);
  const EmitterDefinition& b = effect.definitions[1];
  // A flag bit without a word is written as a number and joined to the named ones.
  EXPECT_EQ(b.flags, kParticleTowardOrigin | 0x100u);
  EXPECT_FLOAT_EQ(b.life, 5.0f);
  EXPECT_EQ(b.positionDomain.v[6], 3.14f);
  EXPECT_STREQ(b.imageKey, "noext");
  EXPECT_EQ(effect.images[1], nullptr) << "a key the resource list does not have";
  // The second record starts at 16 + 400 = 416, and raw offsets count from there.
  EXPECT_EQ(bytes[16 + 400 + 0], 1);
  EXPECT_EQ(bytes[16 + 400 + 300], 0xff);

  // Starting puts the point into the position domain; a box's other corner stays.
  ParticleManager pool;
  pool.Init(10, 2);
  effect.StartInPool({100.0f, 200.0f}, pool);
  EXPECT_EQ(pool.emitters[0].positionDomain.v[0], 100.0f);
  // The box was written as 30 to 10. Starting orders it to 10 and 30, then the point's 100
  // replaces the lesser value, so 30 is left as the other side.
  EXPECT_EQ(pool.emitters[0].positionDomain.v[2], 30.0f);
  EXPECT_EQ(pool.emitters[0].image, spark);
  // 200 particles a second at 100 updates a second make 2 for each update.
  EXPECT_FLOAT_EQ(pool.emitters[0].ratePerUpdate, 2.0f);
  EXPECT_EQ(pool.emitters[1].positionDomain.v[1], 200.0f);

  // Through the file layer, with the game's path.
  const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "effects";
  WriteBytes(folder / "data" / "effect" / "sparks.eff", bytes);
  const std::filesystem::path previous = std::filesystem::current_path();
  // The game's path is relative, so the working directory has to hold the data folder. It belongs
  // to the whole process and is put back at the end.
  std::filesystem::current_path(folder);
  ParticleEffect fromFile;
  EXPECT_TRUE(fromFile.Load(EffectFilePath("sparks").c_str()));
  EXPECT_EQ(fromFile.definitions.size(), 2u);
  // fromFile still holds two definitions here, and a failed load must empty them, not keep the old
  // effect.
  EXPECT_FALSE(fromFile.Load("data\\effect\\missing.eff"));
  EXPECT_TRUE(fromFile.definitions.empty());
  std::filesystem::current_path(previous);
}

TEST_F(EffectFiles, DamagedFilesGiveNoDefinitionsOrOnlyTheWholeRecords) {
  const std::vector<std::uint8_t> good = CompileEffectText(kSparks);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool loads;
    std::size_t definitions;
    const char* debug;
  };
  std::vector<std::uint8_t> header20 = good;
  header20[8] = 20;
  std::vector<std::uint8_t> countPast = good;
  countPast[12] = 7;
  // One byte less leaves 399 bytes for the second record, so only the first is whole.
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> huge = good;
  // The count is little-endian, so its top byte turns 2 into 0x80000002: negative if read as
  // signed, far past the file if not. The two records present must still be read.
  huge[15] = 0x80;
  std::vector<std::uint8_t> noTerminator = good;
  // Fills all 128 bytes of the first record's key, so that no zero ends it.
  std::fill(noTerminator.begin() + 16 + 272, noTerminator.begin() + 16 + 400, 'x');
  // A bad header makes loading fail. A count that is too high doesn't: the whole records are kept
  // and the shortfall is reported.
  const Case cases[] = {
      {"empty", {}, false, 0, "no effect file (0 bytes)"},
      {"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 12), false, 0,
       "no effect file"},
      {"header size 20", header20, false, 0, "header size 20, not 16"},
      {"count past the file", countPast, true, 2, "7 emitter definitions listed, 2 read"},
      {"last record cut", cut, true, 1, "2 emitter definitions listed, 1 read"},
      {"huge count", huge, true, 2, "read"},
      {"key without its zero", noTerminator, true, 2, ""},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so one case can't pass on the message of another.
    KivoDebugOutput::Capture debug;
    ParticleEffect effect;
    EXPECT_EQ(effect.LoadFromBytes(c.bytes.data(), c.bytes.size(), "bad.eff"), c.loads) << c.what;
    EXPECT_EQ(effect.definitions.size(), c.definitions) << c.what;
    EXPECT_EQ(effect.images.size(), c.definitions) << c.what;
    // An empty expected text is found in any string, so the last case checks no message.
    EXPECT_NE(debug.Text().find(c.debug), std::string::npos) << c.what << ": " << debug.Text();
  }
  ParticleEffect effect;
  effect.LoadFromBytes(noTerminator.data(), noTerminator.size(), "bad.eff");
  // Of the 128 bytes filled, the last must give way to a terminating zero, which leaves 127.
  EXPECT_EQ(std::string(effect.definitions[0].imageKey), std::string(127, 'x'));
}

TEST_F(EffectFiles, TheDumpCompilesBackToTheSameBytes) {
  const std::vector<std::uint8_t> bytes = CompileEffectText(kSparks);
  std::string text;
  std::string error;
  ASSERT_TRUE(effc::DumpEffect(bytes.data(), bytes.size(), text, error)) << error;
  EXPECT_NE(text.find("flags rotated scaled additive\n"), std::string::npos) << text;
  EXPECT_NE(text.find("velocity_multiplier 0.98\n"), std::string::npos) << text;
  // The file keeps the path as written; it is the reader that cuts it down to "Spark".
  EXPECT_NE(text.find("image data\\images\\effect\\Spark.png\n"), std::string::npos) << text;
  EXPECT_EQ(CompileEffectText(text), bytes);

  // Bytes no field names, and floats no decimal text holds, survive too.
  std::vector<std::uint8_t> odd = bytes;
  odd[0] = 7;                // an unread header word
  odd[16 + 150] = 9;         // unused record bytes
  odd[16 + 272 + 40] = 0x41; // after the key's zero
  // A NaN with payload bits. Written as a word it would lose them, and the recompiled bytes would
  // differ.
  const std::uint32_t nan = 0x7fc01234u;
  std::memcpy(&odd[16 + 40], &nan, 4);       // the life
  std::memcpy(&odd[16 + 176 + 28], &nan, 4); // a box's unused number
  const std::uint32_t subnormal = 0x00000080u;
  std::memcpy(&odd[16 + 44], &subnormal, 4); // the velocity multiplier
  ASSERT_TRUE(effc::DumpEffect(odd.data(), odd.size(), text, error)) << error;
  // Four box values can't carry the odd bits in the unused slot, so the dump falls back to the raw
  // form for the whole domain.
  EXPECT_NE(text.find("position raw 2"), std::string::npos) << text;
  EXPECT_EQ(CompileEffectText(text), odd);

  std::vector<std::uint8_t> longer = bytes;
  // The text has no place for a byte after the last record, so the dump refuses rather than lose
  // it.
  longer.push_back(0);
  EXPECT_FALSE(effc::DumpEffect(longer.data(), longer.size(), text, error));
  EXPECT_EQ(error, "bytes after the last emitter");
  std::vector<std::uint8_t> header = bytes;
  header[8] = 12;
  EXPECT_FALSE(effc::DumpEffect(header.data(), header.size(), text, error));
  EXPECT_EQ(error, "header size 12, not 16");
}

TEST_F(EffectFiles, TheCompilerRefusesWhatTheFormatCannotHold) {
  // Errors tied to a line give its number; overlaps give the emitter instead. Raw 40 hits the life
  // field. "ab" with its zero takes 272 to 274, so raw 274 hits the terminator. 3000000000 is
  // above 2147483647, the largest signed 32-bit integer.
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"emitter\n  image " + std::string(128, 'k') + "\nend\n",
       "test.effect:2: image key of 128 bytes; at most 127 fit"},
      {"emitter\n  rate 3000000000\nend\n", "test.effect:2: \"rate\" takes one 32-bit integer"},
      {"emitter\n  life 1e40\nend\n", "test.effect:2: \"1e40\" is no 32-bit float"},
      {"emitter\n  life\nend\n", "test.effect:2: \"life\" takes 1 values"},
      {"emitter\n  colour 1\nend\n", "test.effect:2: unknown field \"colour\""},
      {"emitter\n  flags sparkly\nend\n", "test.effect:2: unknown flag \"sparkly\""},
      {"emitter\n  position circle 1 2\nend\n", "test.effect:2: unknown domain kind \"circle\""},
      {"emitter\n  position ring 1 2 3\nend\n", "test.effect:2: \"position ring\" takes 4 values"},
      {"emitter\n  raw 40 00\nend\n", "test.effect: emitter 1: raw bytes at 40 overlap a field"},
      {"emitter\n  image ab\n  raw 274 01\nend\n",
       "test.effect: emitter 1: raw bytes at 274 overlap a field"},
      {"emitter\n", "test.effect:1: the last emitter has no \"end\""},
      {"particle\n", "test.effect:1: expected \"emitter\" or \"header\", found \"particle\""},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> errors;
    EXPECT_FALSE(effc::CompileEffect(c.text, "test.effect", bytes, errors)) << c.text;
    ASSERT_FALSE(errors.empty()) << c.text;
    // Only the first error is compared; a case may report more.
    EXPECT_EQ(errors[0], c.error);
  }
  std::string many;
  // One emitter more than the 256 allowed, each valid in itself, so the count is the only error.
  for (int i = 0; i < 257; ++i) {
    many += "emitter\nend\n";
  }
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> errors;
  EXPECT_FALSE(effc::CompileEffect(many, "test.effect", bytes, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "test.effect: more than 256 emitters; the game reads no more");
}
