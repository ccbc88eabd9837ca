// Key-frame animations: the ".atxt" reader and the key-frame string language, Catmull-Rom paths,
// and playback once, looped and ping-pong with the pause, with their events and the end report.
#include "SceneKindsSupport.h"

#include "platform/win32/kernel/DebugOutput.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/EffectEvents.h"
#include "scene/GameRandom.h"
#include "scene/sObjSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// These tests drive key-frame animation from description text to the pose an object shows. The
// first groups check the text reader, the tag parser and the path geometry by themselves. The
// playback groups wrap one animation in a Mover, start it by name and count updates, where 100
// updates make one second, so a segment at rate 10 takes about 10. While an animation runs, its
// pose shows in `animatedQuad`, and the object's own `quad` takes the final pose at the end or on
// a stop. Event tests bind names to scene objects before playing, and the last test builds
// animations from object properties and the global library.
AnimationRecord ReadText(const std::string& text) {
  AnimationRecord record;
  ReadAnimationText(record, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "test.atxt");
  return record;
}

// An object at (0, 0)-(100, 100) owning one animation read from ".atxt" text.
struct Mover {
  // The object holds a raw pointer to the listener beside it, so a Mover has to stay where it was
  // built. A copy would still report to the listener of the first one.
  sObj object;
  RecordingListener listener;
  explicit Mover(const std::string& text, const char* name = "go") {
    object.name = "mover";
    object.quad = Square(0, 0, 100);
    // The centre follows from the quad, so it is worked out after the quad is set. For the 100
    // square it is (50, 50), the value the pivot and effect-place checks count from.
    object.UpdateCenter();
    object.animatedQuad = object.quad;
    object.listener = &listener;
    object.animations.push_back(ReadText(text));
    // The text carries no name for the animation, so it is given here. `PlayAnimation` must be
    // called with the same name, "go" unless a test passes another.
    object.animations.back().name = name;
  }
  float X() const { return object.animatedQuad.corners[0].x; }
  // Updates, each followed by what drawing does: the pose of the segment's present progress.
  void Steps(int updates) {
    for (int i = 0; i < updates; ++i) {
      // The number handed to `Update` starts again with each call of this helper, so the tests
      // reckon time by how many updates were made, not by this argument.
      object.Update(i);
      object.ApplyCurrentFrame();
    }
  }
  // Updates until the listener hears of the end; -1 when it does not within `limit`.
  int UpdatesUntilEnd(int limit) {
    // The result counts only the updates of this call, so tests add the steps made before it, as
    // in `16 + end`. The listener's list is not cleared here: with an end already recorded, the
    // call returns 1 after a single update.
    for (int i = 1; i <= limit; ++i) {
      object.Update(i);
      object.ApplyCurrentFrame();
      if (!listener.ends.empty()) {
        return i;
      }
    }
    return -1;
  }
};

// The recorded calls live in function statics because the handlers are lambdas without captures
// and outlast the call to `Install`. `Install` empties both lists, so nothing from an earlier test
// is left in them.
struct EffectLog {
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  static std::vector<float>& Places() {
    static std::vector<float> places;
    return places;
  }
  static void Install() {
    Calls().clear();
    Places().clear();
    EffectEventHandlers handlers;
    // Only this handler records a place. After "start sparks" and "follow trail", the last place
    // is therefore still that of sparks.
    handlers.startAt = [](sObj* e, sVector2 p) {
      Calls().push_back("start " + e->name);
      Places().push_back(p.x);
    };
    handlers.startFollowing = [](sObj* e, const sVector2*) { Calls().push_back("follow " + e->name); };
    handlers.stop = [](sObj* e) { Calls().push_back("stop " + e->name); };
    SetEffectEventHandlers(handlers);
  }
  // The handlers are global, so empty ones are put back when the log goes out of scope. A test
  // needs a local EffectLog besides the call to `Install`, or its handlers would stay in place for
  // the tests that follow.
  ~EffectLog() { SetEffectEventHandlers({}); }
};

struct CountingSound : sObjSound {
  int plays = 0;
  void Play() override { ++plays; }
};

} // namespace

TEST(AnimationText, SettingsFramesAndEventNamesWithUnreadableLinesSkipped) {
  KivoDebugOutput::Capture debug;
  // The line order matters, because the messages checked below name lines counted from 1: the line
  // without a value is the sixth and "key_x" the seventh. The last two lines look like settings
  // but must leave the rate at 10 and the key count at 4.
  const AnimationRecord r = ReadText("keys=4\nrate=10\ntype=PING_PONG\ntime_wait=2\n"
                                     "key_1=t(0,0) c(255,255,255,255)\n"
                                     "this line has no value\n"
                                     "key_x=t(5,5)\n"
                                     "key_4=t(0,-20) s(1.2,1.2)\n"
                                     "effBegin=sparks\neffPlayed=trail\neffEnd=burst\n"
                                     "sound_begin=whoosh\nsound_end=ding\n"
                                     "rate(3)=7\n"
                                     "keys =9\n");
  EXPECT_EQ(r.keyCount, 4) << "\"keys \" is another name";
  EXPECT_EQ(r.rate, 10u) << "a line whose first separator is \"(\" is no setting";
  EXPECT_EQ(r.playType, kPlayPingPong);
  EXPECT_FLOAT_EQ(r.waitTime, 2.0f);
  EXPECT_FALSE(r.waitRandom);
  // The text numbers keys from 1 and the record from 0, so key_1 and key_4 become 0 and 3. Only
  // the keys written get a frame: two frames for a key count of 4.
  ASSERT_EQ(r.frames.size(), 2u);
  EXPECT_EQ(r.frames[0].key, 0);
  EXPECT_EQ(r.frames[1].key, 3);
  EXPECT_FLOAT_EQ(r.frames[1].translateY, -20.0f);
  EXPECT_FLOAT_EQ(r.frames[1].scaleX, 1.2f);
  EXPECT_EQ(r.effBegin, "sparks");
  EXPECT_EQ(r.effPlayed, "trail");
  EXPECT_EQ(r.effEnd, "burst");
  EXPECT_EQ(r.soundBegin, "whoosh");
  EXPECT_EQ(r.soundEnd, "ding");
  EXPECT_NE(debug.Text().find("test.atxt: line 6 is not read: this line has no value"), std::string::npos)
      << debug.Text();
  EXPECT_NE(debug.Text().find("line 7 is not read: key_x=t(5,5)"), std::string::npos);

  // An unknown type is not ignored: "circle" in small letters replaces the earlier CIRCLE and
  // gives the once type.
  const AnimationRecord later = ReadText("type=CIRCLE\ntime_wait_rnd=1.5\ntype=circle\n");
  EXPECT_EQ(later.playType, kPlayOnce) << "the later line wins, and the compare is exact";
  EXPECT_TRUE(later.waitRandom);
}

TEST(AnimationText, TagArgumentsAsWritten) {
  struct Case {
    const char* text;
    const char* tag;
    int n;
    const char* expected;
  };
  // Arguments are counted from 0 and returned with their spaces. An absent tag, an index past the
  // last argument, a missing bracket and an argument left empty all give the empty string, so a
  // caller cannot tell them apart by the result.
  const Case cases[] = {
      {"r(30) s(1.5,2)", "s", 1, "2"}, {"s( 3 ,4)", "s", 0, " 3 "},
      {"icos(1) s(2,2)", "s", 0, "1"}, // "s(" is found at the end of "icos("
      {"t(1,2", "t", 0, ""},           // never closed
      {"t(1,2)", "t", 2, ""},          {"c(255,0)", "r", 0, ""},
      {"in(1,2,,4)", "in", 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetTagArgument(c.text, c.tag, c.n), c.expected) << c.text << " " << c.tag << " " << c.n;
  }
}

TEST(AnimationText, KeyFrameStringsAndWhatCarriesOver) {
  // The same frame goes through every parse below on purpose, since what one parse leaves for the
  // next is part of what is tested.
  KeyFrame frame;
  ParseKeyFrame(frame, "r(90) s(2,2) t(10,-5) c(128) pp(3)");
  EXPECT_NEAR(frame.rotation, 3.1415927f / 2, 1e-6);
  EXPECT_FLOAT_EQ(frame.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(frame.translateY, -5.0f);
  EXPECT_FLOAT_EQ(frame.alpha, 128.0f);
  EXPECT_FLOAT_EQ(frame.red, 255.0f) << "colour parts not given are 255";
  EXPECT_FLOAT_EQ(frame.pivot.x, 3.0f);
  EXPECT_FLOAT_EQ(frame.pivot.y, 0.0f);

  // Corner offsets leave scale and translation of the frame parsed before.
  ParseKeyFrame(frame, "v(1,2,3,4,5,6,7,8) s(9,9)");
  EXPECT_TRUE(frame.useCorners);
  EXPECT_FLOAT_EQ(frame.corners[7], 8.0f);
  EXPECT_FLOAT_EQ(frame.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(frame.translateX, 10.0f);
  // Rotation does not carry over as scale and translation do: the 90 degrees of the first parse
  // are back to 0. The "s(9,9)" beside the corner offsets has no effect.
  EXPECT_FLOAT_EQ(frame.rotation, 0.0f);

  ParseKeyFrame(frame, "in(0,0,10,0,20,0) r(12.9)");
  EXPECT_TRUE(frame.path.empty()) << "three points make no path";
  EXPECT_NEAR(frame.rotation, 12 * 3.1415927f / 180, 1e-6) << "degrees are read as an integer";
  ParseKeyFrame(frame, "in(0,0,10,0,20,0,30,0,,,50,0)");
  // The pairs (0,0), (10,0), (20,0) and (30,0) are kept, and (50,0) after the gap is dropped. Four
  // points are the fewest that make a curve, so they give one segment.
  EXPECT_EQ(frame.path.size(), 4u) << "an empty pair ends the points";
  EXPECT_EQ(frame.pathLengths.size(), 1u);
  EXPECT_FALSE(frame.useCorners);
  // A parse without corner offsets does reset the scale: the 2 kept through the corner parse
  // becomes 1 when no "s" tag is given.
  EXPECT_FLOAT_EQ(frame.scaleX, 1.0f);
}

TEST(AnimationPath, CatmullRomThroughItsPoints) {
  KeyFrame frame;
  // The first and last points only shape the curve, which runs from the second point to the last
  // but one. Five points therefore give two segments, from x = 100 to 200 and from 200 to 300.
  const sVector2 points[] = {{0, 0}, {100, 0}, {200, 100}, {300, 0}, {400, 0}};
  for (const sVector2& p : points) {
    AddPathPoint(frame, p);
  }
  ASSERT_EQ(frame.pathLengths.size(), 2u);
  EXPECT_NEAR(frame.pathLength, frame.pathLengths[0] + frame.pathLengths[1], 1e-3);
  sVector2 at;
  ASSERT_TRUE(PathPointAt(frame, 0.0f, at));
  EXPECT_NEAR(at.x, 100.0f, 1e-3);
  EXPECT_NEAR(at.y, 0.0f, 1e-3);
  ASSERT_TRUE(PathPointAt(frame, 1.0f, at));
  EXPECT_NEAR(at.x, 300.0f, 1e-3);
  ASSERT_TRUE(PathPointAt(frame, 5.0f, at)) << "t is clamped";
  EXPECT_NEAR(at.x, 300.0f, 1e-3);
  // The join of the two segments is the middle point.
  ASSERT_TRUE(PathPointAt(frame, frame.pathLengths[0] / frame.pathLength, at));
  EXPECT_NEAR(at.x, 200.0f, 0.5f);
  EXPECT_NEAR(at.y, 100.0f, 0.5f);
  // Half-way along the first segment the curve bulges towards the raised point.
  ASSERT_TRUE(PathPointAt(frame, 0.5f * frame.pathLengths[0] / frame.pathLength, at));
  EXPECT_GT(at.x, 100.0f);
  EXPECT_LT(at.x, 200.0f);
  EXPECT_GT(at.y, 40.0f);

  KeyFrame empty;
  at = sVector2{7, 7};
  // Without a path the call returns false and leaves the output as it was, hence the 7 put in
  // beforehand.
  EXPECT_FALSE(PathPointAt(empty, 0.5f, at));
  EXPECT_FLOAT_EQ(at.x, 7.0f);
}

TEST(AnimationPath, AnObjectFollowsThePathOfItsSegment) {
  // The end points are doubled because a path does not reach its outer points: with 0, 0, 100, 100
  // the one segment covers the whole way from 0 to 100. The path belongs to key_1, the frame the
  // segment starts from, and it outweighs the t(0,0) of key_2 at the end.
  Mover m("keys=2\nrate=1\nkey_1=in(0,0,0,0,100,0,100,0)\nkey_2=t(0,0)\n");
  m.object.PlayAnimation("go");
  m.Steps(51);
  EXPECT_GT(m.X(), 20.0f);
  EXPECT_LT(m.X(), 80.0f);
  EXPECT_EQ(m.UpdatesUntilEnd(100) > 0, true);
  EXPECT_NEAR(m.object.quad.corners[0].x, 100.0f, 0.5f) << "the path's end is the final pose";
}

TEST(AnimationPlayback, OnceRunsEverySegmentThenReportsAndCommits) {
  Mover m("keys=4\nrate=10\nkey_1=t(0,0)\nkey_2=t(10,0)\nkey_3=t(20,0)\nkey_4=t(30,0) c(100,1,2,3)\n");
  m.object.PlayAnimation("go");
  m.Steps(16);
  EXPECT_NEAR(m.X(), 15.0f, 1.1f) << "half-way through the second segment";
  const int end = m.UpdatesUntilEnd(100);
  // Four keys make three segments of 10 updates each, so the end is due after about 30. The upper
  // bound leaves a few updates for the changes between segments.
  EXPECT_GE(16 + end, 31);
  EXPECT_LE(16 + end, 34);
  ASSERT_EQ(m.listener.ends.size(), 1u);
  EXPECT_EQ(m.listener.ends[0], std::make_pair(std::string("mover"), std::string("go")));
  EXPECT_NEAR(m.object.quad.corners[0].x, 30.0f, 1e-4);
  // The centre is committed along with the quad: 50 + 30 = 80.
  EXPECT_NEAR(m.object.center.x, 80.0f, 1e-4);
  EXPECT_EQ(m.object.alpha, 100);
  EXPECT_EQ(m.object.blue, 3);
  EXPECT_EQ(m.object.currentAnimation, nullptr);
  EXPECT_EQ(m.object.playType, kPlayNone);
  // Fifty more updates show that the end is reported once and not again while the object rests.
  m.Steps(50);
  EXPECT_EQ(m.listener.ends.size(), 1u);
}

TEST(AnimationPlayback, SparseKeysTakeProportionallyLonger) {
  // Keys 1 and 5 are four steps apart, and at rate 4 each step lasts 0.25 s. The single segment
  // thus takes 1 s, or 100 updates, and 51 updates bring the object to about half of 40.
  Mover m("keys=5\nrate=4\nkey_1=t(0,0)\nkey_5=t(40,0)\n");
  m.object.PlayAnimation("go");
  m.Steps(51);
  EXPECT_NEAR(m.X(), 20.0f, 0.5f);
  const int end = m.UpdatesUntilEnd(100);
  EXPECT_GE(51 + end, 100);
  EXPECT_LE(51 + end, 103);
}

TEST(AnimationPlayback, WaitsBeforeForwardPasses) {
  // Once: the first pose is shown for the wait before any movement.
  Mover once("keys=2\nrate=10\ntime_wait=2\nkey_1=t(0,0)\nkey_2=t(10,0)\n");
  once.object.PlayAnimation("go");
  once.Steps(195);
  EXPECT_FLOAT_EQ(once.X(), 0.0f);
  const int end = once.UpdatesUntilEnd(100);
  EXPECT_GE(195 + end, 210);
  EXPECT_LE(195 + end, 214);

  // Loop: one wait before every pass, at its first pose. Measured by the movement itself: the
  // updates that show the object between its two poses.
  Mover loop("keys=2\nrate=10\ntype=CIRCLE\ntime_wait=2\nkey_1=t(0,0)\nkey_2=t(10,0)\n");
  loop.object.PlayAnimation("go");
  std::vector<int> moving;
  std::vector<float> loopXs;
  for (int i = 0; i < 900; ++i) {
    loop.Steps(1);
    loopXs.push_back(loop.X());
    // Both bounds are strict so that updates resting on either pose are left out. A pass of 10
    // updates then shows about 9 places in between, which is the length expected below.
    if (loop.X() > 0.0f && loop.X() < 10.0f) {
      moving.push_back(i);
    }
  }
  std::vector<std::pair<int, int>> passes;
  for (int i : moving) {
    // An index that does not follow directly on the last one opens a new pass. The gap between two
    // passes is thus the wait, about 200 updates for 2 s.
    if (passes.empty() || i != passes.back().second + 1) {
      passes.push_back({i, i});
    } else {
      passes.back().second = i;
    }
  }
  ASSERT_GE(passes.size(), 3u);
  EXPECT_NEAR(passes[0].first, 200, 3) << "the first pose is shown for the wait";
  for (std::size_t p = 1; p < passes.size(); ++p) {
    EXPECT_NEAR(passes[p].first - passes[p - 1].second, 200, 3) << "one wait of 2 s between passes " << p;
    EXPECT_NEAR(passes[p].second - passes[p].first, 9, 2) << "a pass of 0.1 s";
  }
  // A hundred updates before the second pass is the middle of its wait. A value of 0 there shows
  // that the object has already gone back to the first pose and does not wait at 10.
  EXPECT_FLOAT_EQ(loopXs[static_cast<std::size_t>(passes[1].first) - 100], 0.0f)
      << "waiting at the first pose";
  EXPECT_TRUE(loop.listener.ends.empty());

  // Ping-pong: only at key 0, not at the turn.
  Mover pong("keys=2\nrate=10\ntype=PING_PONG\ntime_wait=1\nkey_1=t(0,0)\nkey_2=t(10,0)\n");
  pong.object.PlayAnimation("go");
  std::vector<float> xs;
  for (int i = 1; i <= 400; ++i) {
    pong.Steps(1);
    xs.push_back(pong.X());
  }
  // Entry n is the pose after n + 1 updates. The wait fills about the first 100, the way out and
  // back takes 20 more, and the second wait lasts until about 220. Entry 227 is therefore in the
  // next forward pass, while a wait at the turn or a second one at key 0 would still hold it at
  // rest.
  EXPECT_FLOAT_EQ(xs[95], 0.0f) << "waits at the start";
  EXPECT_GT(xs[105], 0.0f);
  EXPECT_NEAR(xs[111], 10.0f, 1.1f) << "turns without a wait";
  EXPECT_LT(xs[117], 10.0f);
  EXPECT_FLOAT_EQ(xs[200], 0.0f) << "back at key 0 it waits again";
  EXPECT_GT(xs[227], 0.0f) << "once, for 1 s";
  EXPECT_LT(xs[227], 10.0f);
}

TEST(AnimationPlayback, PingPongWithTwoKeysGoesForthAndBack) {
  Mover m("keys=2\nrate=10\ntype=PING_PONG\nkey_1=t(0,0)\nkey_2=t(10,0)\n");
  m.object.PlayAnimation("go");
  std::vector<float> xs;
  for (int i = 1; i <= 45; ++i) {
    m.Steps(1);
    xs.push_back(m.X());
  }
  EXPECT_NEAR(xs[5], 5.0f, 1.1f);
  EXPECT_NEAR(xs[15], 5.0f, 1.1f);
  EXPECT_LT(xs[17], xs[14]) << "on the way back";
  EXPECT_NEAR(xs[25], 4.0f, 2.1f);
  EXPECT_GT(xs[27], xs[24]) << "forward again";
  EXPECT_TRUE(m.listener.ends.empty());
}

TEST(AnimationPlayback, RandomWaitIsDrawnAtEachStart) {
  SeedRand(1234);
  const float first = RandFloat(0.0f, 2.0f);
  // Seeding again with the same number makes the next draw equal `first`. The check holds only if
  // nothing between here and the start of the wait takes another random number.
  SeedRand(1234);
  Mover m("keys=2\nrate=10\ntime_wait_rnd=2\nkey_1=t(0,0)\nkey_2=t(10,0)\n");
  m.object.PlayAnimation("go");
  m.object.Update(1);
  EXPECT_FLOAT_EQ(m.object.waitTimer.total, first);
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, 2.0f);
}

TEST(AnimationPlayback, StartsStopsAndReplacements) {
  // A name the object lacks stops the running animation without a report.
  Mover m("keys=2\nrate=10\nkey_1=t(0,0)\nkey_2=t(10,0)\n");
  m.object.PlayAnimation("go");
  m.Steps(5);
  m.object.PlayAnimation("nothing");
  EXPECT_EQ(m.object.currentAnimation, nullptr);
  m.Steps(50);
  EXPECT_TRUE(m.listener.ends.empty());
  // The pose had moved by then, but only in `animatedQuad`. An animation dropped by an unknown
  // name leaves the quad at its old place, unlike `StopAnimation` below.
  EXPECT_FLOAT_EQ(m.object.quad.corners[0].x, 0.0f) << "nothing is committed";

  // Stopping commits the final pose, without a report.
  m.object.PlayAnimation("go");
  m.Steps(3);
  m.object.StopAnimation();
  EXPECT_FLOAT_EQ(m.object.quad.corners[0].x, 10.0f);
  EXPECT_EQ(m.object.currentAnimation, nullptr);
  EXPECT_TRUE(m.listener.ends.empty());

  // Playing the running animation again restarts it from key 0 after the segment in progress.
  Mover again("keys=3\nrate=10\nkey_1=t(0,0)\nkey_2=t(10,0)\nkey_3=t(20,0)\n");
  again.object.PlayAnimation("go");
  again.Steps(15);
  EXPECT_GT(again.X(), 10.0f);
  again.object.PlayAnimation("go");
  const int end = again.UpdatesUntilEnd(100);
  // After 15 updates the second segment has 5 left. The restart then plays both segments in full,
  // 20 more, so the end cannot come before 40 in all.
  EXPECT_GE(15 + end, 15 + 5 + 20);
  EXPECT_NEAR(again.object.quad.corners[0].x, 20.0f, 1e-4);

  // A rate of 0 keeps the first pose and never ends.
  Mover frozen("keys=2\nrate=0\nkey_1=t(5,0)\nkey_2=t(10,0)\n");
  frozen.object.PlayAnimation("go");
  EXPECT_EQ(frozen.UpdatesUntilEnd(300), -1);
  EXPECT_FLOAT_EQ(frozen.X(), 5.0f);

  // A key the frames lack stalls a once animation on its pose.
  Mover stalled("keys=4\nrate=10\nkey_1=t(0,0)\nkey_2=t(10,0)\n");
  stalled.object.PlayAnimation("go");
  EXPECT_EQ(stalled.UpdatesUntilEnd(300), -1);
  EXPECT_FLOAT_EQ(stalled.X(), 10.0f);

  // The first pose at once, without playing.
  Mover posed("keys=2\nrate=10\nkey_1=t(7,0) c(0)\nkey_2=t(10,0)\n");
  posed.object.ApplyFirstKeyFrame("go");
  // The pose goes into the quad itself and not only into the shown one, although no animation
  // becomes current.
  EXPECT_FLOAT_EQ(posed.object.quad.corners[0].x, 7.0f);
  EXPECT_EQ(posed.object.alpha, 0);
  EXPECT_EQ(posed.object.currentAnimation, nullptr);
}

TEST(AnimationPlayback, RotationScaleCornersAndAttachedObjects) {
  // The pivot is an offset from the centre, so (-50,-50) from (50,50) is the corner at (0,0).
  // Corner 1 at (100,0) is scaled to (200,0) and turned to (0,-200). The child's corner (50,50)
  // goes to (100,50) and then to (50,-100), about the parent's pivot and not its own.
  Mover m("keys=2\nrate=10\nkey_1=s(1,1)\nkey_2=r(90) s(2,1) pp(-50,-50)\n");
  sObj child;
  child.quad = Square(50, 50, 10);
  child.animatedQuad = child.quad;
  m.object.children.push_back(&child);
  m.object.PlayAnimation("go");
  ASSERT_GT(m.UpdatesUntilEnd(30), 0);
  // Scaled by 2 along x about the left-up corner, then turned a quarter: x' = y, y' = -x.
  const sQuad& q = m.object.quad;
  EXPECT_NEAR(q.corners[1].x, 0.0f, 1e-3);
  EXPECT_NEAR(q.corners[1].y, -200.0f, 1e-3);
  EXPECT_NEAR(q.corners[3].x, 100.0f, 1e-3);
  EXPECT_NEAR(q.corners[3].y, 0.0f, 1e-3);
  EXPECT_NEAR(child.animatedQuad.corners[0].x, 50.0f, 1e-3) << "attached objects move with the frame";
  EXPECT_NEAR(child.animatedQuad.corners[0].y, -100.0f, 1e-3);

  Mover corners("keys=2\nrate=10\nkey_1=v(0,0,0,0,0,0,0,0.001)\nkey_2=v(0,0,10,0,10,10,0,0)\n");
  corners.object.PlayAnimation("go");
  ASSERT_GT(corners.UpdatesUntilEnd(30), 0);
  // Corner offsets are added to the resting corner: 100 + 10 = 110.
  EXPECT_NEAR(corners.object.quad.corners[2].x, 110.0f, 1e-4);
  EXPECT_NEAR(corners.object.quad.corners[0].x, 0.0f, 1e-4);
}

TEST(AnimationEvents, EffectsAndSoundsAtStartDuringAndEnd) {
  EffectLog log;
  EffectLog::Install();
  sObj sparks, trail, burst;
  sparks.name = "sparks";
  trail.name = "trail";
  burst.name = "burst";
  CountingSound whoosh, ding;
  whoosh.name = "whoosh";
  ding.name = "ding";
  Mover m("keys=2\nrate=10\nkey_1=t(0,0)\nkey_2=t(10,0)\neffBegin=sparks\neffPlayed=trail\neffEnd=burst\n"
          "sound_begin=whoosh\nsound_end=ding\n");
  Scene scene = {&m.object, &sparks, &trail, &burst, &whoosh, &ding};
  // Binding turns the effect and sound names into objects of the scene, so it has to come before
  // the start, whose events are due at once.
  BindAnimationEvents(scene);
  m.object.PlayAnimation("go");
  EXPECT_EQ(EffectLog::Calls(), (std::vector<std::string>{"start sparks", "follow trail"}));
  EXPECT_FLOAT_EQ(EffectLog::Places().back(), 50.0f) << "the begin effect starts at the centre";
  EXPECT_EQ(whoosh.plays, 1);
  EXPECT_EQ(ding.plays, 0);
  ASSERT_GT(m.UpdatesUntilEnd(30), 0);
  EXPECT_EQ(EffectLog::Calls(),
            (std::vector<std::string>{"start sparks", "follow trail", "start burst", "stop trail"}));
  // The end is noticed in an update, before the pose of that update is applied. The place is thus
  // the centre of the pose drawn last, a little short of the final 60.
  EXPECT_GT(EffectLog::Places().back(), 58.0f) << "the end effect starts where the object was last shown";
  EXPECT_EQ(ding.plays, 1);

  // A loop starts its end effect at every pass; a missing object leaves the event out.
  EffectLog::Calls().clear();
  EffectLog::Places().clear();
  Mover loop("keys=2\nrate=10\ntype=CIRCLE\nkey_1=t(0,0)\nkey_2=t(10,0)\neffEnd=burst\nsound_begin=nobody\n");
  Scene loopScene = {&loop.object, &burst};
  BindAnimationEvents(loopScene);
  loop.object.PlayAnimation("go");
  // At 10 updates a pass, 35 updates complete three passes and leave the fourth unfinished, hence
  // three calls.
  loop.Steps(35);
  EXPECT_EQ(EffectLog::Calls(), (std::vector<std::string>{"start burst", "start burst", "start burst"}));
}

TEST(AnimationProperties, InlineAnimationsAndLibraryCopiesWithOverrides) {
  const auto folder = std::filesystem::path(std::getenv("HOME")) / "animations";
  std::filesystem::create_directories(folder / "data" / "animations");
  std::ofstream(folder / "data" / "animations" / "finded.atxt")
      << "keys=4\nrate=8\nkey_1=s(1,1)\nkey_2=s(1.3,1.3)\nkey_3=s(1,1)\nkey_4=s(1.2,1.2)\n";
  std::ofstream(folder / "data" / "animations" / "fade_in.atxt")
      << "keys=2\nrate=4\nkey_1=c(0)\nkey_2=c(255)\n";
  const auto previous = std::filesystem::current_path();
  // The animations are looked up under the current directory, so it is changed for the load alone.
  // It is put back before any check can leave the test early.
  std::filesystem::current_path(folder);
  LoadAnimations();
  std::filesystem::current_path(previous);
  ASSERT_EQ(gAnimationLibrary.size(), 2u);
  EXPECT_EQ(gAnimationLibrary[0].name, "fade_in");
  ASSERT_NE(FindLoadedAnimation("finded"), nullptr);
  EXPECT_EQ(FindLoadedAnimation("finded")->frames.size(), 4u);

  sObj object;
  object.quad = Square(0, 0, 100);
  object.properties = {
      {"_sAniLoad_1", "finded"},
      {"_sAniLoad_2", "finded"}, // a second copy of a name the object has is not made
      {"_sAniLoad_3", "missing"},
      {"_iAniKey_go", "3"},
      {"_sAniKey_go_1", "t(0,0)"},
      {"_sAniKey_go_3", "t(30,0)"},
      {"_sAniKey_go_4", "t(99,0)"}, // past the key count
      {"_sAniKey_go_1", "t(5,0)"},  // the first of a key wins
      {"_iAniRate_go", "20"},
      {"_sAnimType_go", "PING_PONG"},
      {"_fTimeWaitRnd_go", "3"},
      {"_iAniRate_finded", "16"},
      {"_sAniKey_finded_2", "s(2,2)"},
      {"_sEffEnd_finded", "glow"},
      {"_iAniKey_huge", "2000000000"},
      {"_sAnimYet", "go"},
  };
  object.ApplyProperties();
  // The three are the library copy, "go" and "huge". The name missing from the library adds
  // nothing.
  ASSERT_EQ(object.animations.size(), 3u);
  const AnimationRecord& finded = object.animations[0];
  EXPECT_EQ(finded.rate, 16u);
  EXPECT_EQ(finded.effEnd, "glow");
  ASSERT_EQ(finded.frames.size(), 4u);
  EXPECT_FLOAT_EQ(finded.frames[1].scaleX, 2.0f) << "an inline key replaces the library frame";
  EXPECT_EQ(FindLoadedAnimation("finded")->frames[1].scaleX, 1.3f) << "the library keeps its own";
  const AnimationRecord& go = object.animations[1];
  EXPECT_EQ(go.keyCount, 3);
  EXPECT_EQ(go.rate, 20u);
  EXPECT_EQ(go.playType, kPlayPingPong);
  EXPECT_TRUE(go.waitRandom);
  ASSERT_EQ(go.frames.size(), 2u);
  EXPECT_FLOAT_EQ(go.frames[0].translateX, 0.0f);
  EXPECT_EQ(go.frames[1].key, 2);
  // A huge key count without any key strings gives a record without frames: the count alone must
  // not lead to two thousand million of them.
  EXPECT_TRUE(object.animations[2].frames.empty());
  EXPECT_EQ(object.currentAnimation, &object.animations[1]) << "\"_sAnimYet\" starts it";
  // The library is global, so it is emptied for the tests that run later.
  gAnimationLibrary.clear();
}
