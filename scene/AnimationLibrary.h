// The animation library (one ".atxt" file per animation in "data\animations\", read once at
// start-up), the key-frame string language and the Catmull-Rom paths of key frames.
#pragma once

#include "scene/AnimationRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kAnimationFolder = "data\\animations\\";

extern std::vector<AnimationRecord> gAnimationLibrary;

// Empties the library and reads every "*.atxt" file of the folder, in name order.
void LoadAnimations();
// Reads the record's file by its name; a missing file leaves the record at its defaults.
bool LoadAnimationFile(AnimationRecord& record);
AnimationRecord* FindLoadedAnimation(const char* name);

// Parses a whole ".atxt" text into the record. `source` names it in the debug output, where a
// line that is not "name=value" and a "key_" line without a key number are reported.
void ReadAnimationText(AnimationRecord& record, const std::uint8_t* bytes, std::size_t length,
                       const std::string& source);
// One line of an ".atxt" file; `frame` is the one frame every "key_" line of a file parses into.
// False for a line the reader skips as unreadable.
bool ReadAnimationLine(AnimationRecord& record, KeyFrame& frame, const std::string& line);

// The play type of a "type" or "_sAnimType" value: "CIRCLE" loop, "PING_PONG" ping-pong, else once.
std::int32_t AnimationPlayTypeOf(const std::string& value);

// The arguments of the first "tag(" of the text, as written; empty when the tag is absent or its
// list is not closed.
std::vector<std::string> GetTagArguments(const std::string& text, const std::string& tag);
// The n-th argument (from 0); "" when absent.
std::string GetTagArgument(const std::string& text, const std::string& tag, int n);
void ParseKeyFrame(KeyFrame& frame, const std::string& text);

void AddPathPoint(KeyFrame& frame, const sVector2& point);
// The point at t (clamped to 0..1) along the path by estimated length. False, with `out`
// unchanged, for a path of fewer than four points.
bool PathPointAt(const KeyFrame& frame, float t, sVector2& out);

// What the tools report of animation data the game would read without complaint but not as
// meant: key-frame strings with a list never closed, numbers that are no numbers or a path
// that is dropped; records whose rate is 0 or whose frames never reach the last key, so that a
// "once" animation would never end. One text per problem; none for sound data.
std::vector<std::string> CheckKeyFrameText(const std::string& text);
std::vector<std::string> CheckAnimationRecord(const AnimationRecord& record);
// Every unreadable line and key frame of an ".atxt" text (with its line number) and the
// problems of the record it makes.
std::vector<std::string> CheckAnimationText(const std::uint8_t* bytes, std::size_t length);

// The decimal conversions of the game's data: leading blanks allowed, trailing text ignored, no
// number gives 0; integers beyond the int range are clamped.
int DataToInt(const std::string& text);
float DataToFloat(const std::string& text);
