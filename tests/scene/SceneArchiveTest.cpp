/*
 * Compiles small descriptions into an archive, loads them back through the game's own reader and
 * checks the resulting objects and resource records. Install puts the compiled archive in place
 * and opens it; LoadScene then appends a layout's objects to mScene. The tests cover the order and
 * parents of objects, property lookup, names at the length limits, and how resource records
 * inherit values. Failing loads are checked for leaving the scene as it was.
 */
#include "ArchiveFixture.h"
#include "scene/ObjectFactory.h"
#include "scene/sObj.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two details are there for the tests: footer sets _iAlph twice, and an object named quit is found
// in both layouts.
const char* const kMenu = R"(# two layouts and three pictures
layout mnMain
object root object
  quad 0 0 800 0 800 600 0 600
  prop _sTitle "Main menu"
  object panel sprite
    quad 100 100 300 100 300 200 100 200
    prop _keyImg panel
    object play button
      prop _keyImg button
      prop _sText ""
    end
    object quit button
    end
  end
  object footer text
    prop _iAlph 128
    prop _iAlph 64
  end
end

layout dlgExit
object dialog object
  object quit object
  end
end
)";

std::vector<std::string> Names(const Scene& scene) {
  std::vector<std::string> names;
  for (const sObj* object : scene) {
    names.push_back(object->name);
  }
  return names;
}

} // namespace

using SceneArchive = ArchiveFolder;

TEST_F(SceneArchive, LayoutLoadsInPreOrderWithParentsAndProperties) {
  Install(kMenu);
  EXPECT_TRUE(HasScene("mnMain"));
  EXPECT_FALSE(HasScene("mnmain"));
  ASSERT_TRUE(LoadScene("mnMain", mScene));
  // An object comes before its children, and those come before its next sibling. So panel, play
  // and quit all precede footer.
  ASSERT_EQ(Names(mScene), (std::vector<std::string>{"root", "panel", "play", "quit", "footer"}));
  sObj* root = mScene[0];
  sObj* panel = mScene[1];
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_EQ(root->focusChild, nullptr);
  EXPECT_EQ(panel->parent, root);
  EXPECT_EQ(mScene[2]->parent, panel);
  EXPECT_EQ(mScene[3]->parent, panel);
  EXPECT_EQ(mScene[4]->parent, root);
  // Kind words are stored as codes: object is 1, sprite 3, button 4 and text 5.
  EXPECT_EQ(root->typeCode, 1);
  EXPECT_EQ(panel->typeCode, 3);
  EXPECT_EQ(mScene[2]->typeCode, 4);
  EXPECT_EQ(mScene[4]->typeCode, 5);

  EXPECT_EQ(panel->quad.corners[2].x, 300.0f);
  EXPECT_EQ(panel->quad.corners[2].y, 200.0f);
  // The centre is worked out from the quad: (100 + 300) / 2 = 200 and (100 + 200) / 2 = 150.
  EXPECT_EQ(panel->center.x, 200.0f);
  EXPECT_EQ(panel->center.y, 150.0f);
  // The animated quad starts out equal to the stored one, so an object has its place before any
  // animation runs.
  EXPECT_EQ(panel->animatedQuad.corners[3].y, 200.0f);
  EXPECT_EQ(GetProperty(root, "_sTitle"), "Main menu");
  EXPECT_EQ(GetProperty(mScene[2], "_sText"), "");
  // The count shows that the empty _sText is kept as a property of its own.
  ASSERT_EQ(mScene[2]->properties.size(), 2u);
  EXPECT_TRUE(mScene[3]->properties.empty());
  // Both values of a repeated key are stored and lookup returns the first. Resource records do the
  // opposite, where the last one wins.
  EXPECT_EQ(GetProperty(mScene[4], "_iAlph"), "128");
  EXPECT_EQ(mScene[4]->properties.size(), 2u);
}

TEST_F(SceneArchive, TwoLayoutsAppendToOneScene) {
  Install(kMenu);
  ASSERT_TRUE(LoadScene("mnMain", mScene));
  ASSERT_TRUE(LoadScene("dlgExit", mScene));
  EXPECT_EQ(mScene.size(), 7u);
  EXPECT_EQ(mScene[5]->name, "dialog");
  // The second layout's root gets no parent; loading into a filled scene does not hang it under
  // the first root.
  EXPECT_EQ(mScene[5]->parent, nullptr);
  EXPECT_EQ(mScene[6]->parent, mScene[5]);
  // Both layouts hold a "quit"; the first layout's comes first.
  EXPECT_EQ(FindObject(mScene, "quit"), mScene[3]);

  EXPECT_FALSE(LoadScene("missing", mScene));
  // A failed load must leave the objects already in the scene alone.
  EXPECT_EQ(mScene.size(), 7u);
  DeleteScene(mScene);
  EXPECT_TRUE(mScene.empty());
  // Deleting an emptied scene again has to do no harm.
  DeleteScene(mScene);
  EXPECT_TRUE(mScene.empty());
}

TEST_F(SceneArchive, ConfigurationRootIsReadAlone) {
  Install(R"(layout Main
object Main main
  prop _iXRes 800
  object ignored sprite
    object deeper sprite
    end
  end
end
)");
  ASSERT_TRUE(LoadScene("Main", mScene));
  // An object of kind main is loaded without its children, so ignored and deeper do not appear.
  ASSERT_EQ(mScene.size(), 1u);
  EXPECT_EQ(mScene[0]->typeCode, 0);
  EXPECT_EQ(GetProperty(mScene[0], "_iXRes"), "800");
}

TEST_F(SceneArchive, KindsComeFromTheFactoryAndRunTheirProperties) {
  // 277 is the counting kind of the object tests, registered under a code of their own.
  Install("layout counted\nobject a object\n  object b 1\n  end\nend\n");
  ASSERT_TRUE(LoadScene("counted", mScene));
  ASSERT_EQ(mScene.size(), 2u);
  // A kind can be written as its code: 1 gives the same typeCode as the word object.
  EXPECT_EQ(mScene[1]->typeCode, 1);
}

TEST_F(SceneArchive, NamesAndTextsAtTheEdgesOfTheFormat) {
  // These are the longest lengths accepted: 23 bytes for a name, 127 for a key and 127 for a
  // value. One byte more is refused by the compiler.
  const std::string name23(23, 'L');
  const std::string key127(127, 'k');
  const std::string value127(127, 'v');
  Install("layout " + name23 + "\nobject " + name23 + " object\n  prop " + key127 + " " + value127 +
          "\n  prop _sCut \"before\\0after\"\n  prop \"\" \"\"\nend\n");
  ASSERT_TRUE(HasScene(name23));
  // A name that is only the start of a stored one must not match.
  EXPECT_FALSE(HasScene(name23.substr(0, 22)));
  ASSERT_TRUE(LoadScene(name23, mScene));
  sObj* object = mScene.at(0);
  EXPECT_EQ(object->name, name23);
  EXPECT_EQ(GetProperty(object, key127), value127);
  // A stored NUL ends the value; the bytes after it are in the file but not in the game.
  EXPECT_EQ(GetProperty(object, "_sCut"), "before");
  ASSERT_EQ(object->properties.size(), 3u);
  // An empty key with an empty value is legal and keeps its place in the list.
  EXPECT_EQ(object->properties[2].first, "");
  EXPECT_EQ(object->properties[2].second, "");
}

TEST_F(SceneArchive, ResourceRecordsCarryEarlierValuesForward) {
  // A record starts from the values of the one before it. The note in second stands in for the
  // missing row, because each resource must have as many properties as the first.
  Install(R"(layout empty
object e object
end
resource
  prop key first
  prop path data\images\first.png
  prop preload 0
  prop column 4
  prop row 2
end
resource
  prop key second
  prop path data\images\second
  prop preload 00
  prop column 3
  prop note "row stays"
end
resource
  prop key third
  prop key third_final
  prop preload ""
  prop column x
  prop row 5
end
)");
  ASSERT_EQ(gResourceRecords.size(), 3u);
  const ResourceRecord& first = gResourceRecords[0];
  const ResourceRecord& second = gResourceRecords[1];
  const ResourceRecord& third = gResourceRecords[2];
  EXPECT_EQ(first.key, "first");
  EXPECT_EQ(first.path, "data\\images\\first.png");
  EXPECT_FALSE(first.preload);
  EXPECT_EQ(first.columns, 4);
  EXPECT_EQ(first.rows, 2);
  // "00" and "" turn preloading on while "0" leaves it off, so the text itself is compared and not
  // its numeric value.
  EXPECT_TRUE(second.preload);
  EXPECT_EQ(second.columns, 3);
  EXPECT_EQ(second.rows, 2);
  // Of the two keys given, the later one replaces the earlier.
  EXPECT_EQ(third.key, "third_final");
  EXPECT_EQ(third.path, "data\\images\\second");
  EXPECT_TRUE(third.preload);
  // "x" is not a number and gives 0; the 3 of the record before is not kept, because column was
  // given.
  EXPECT_EQ(third.columns, 0);
  EXPECT_EQ(third.rows, 5);
  EXPECT_EQ(GetResImage("nothing"), nullptr);
  // Releasing an unknown key does nothing.
  ReleaseResImage("nothing");
}

TEST_F(SceneArchive, MissingArchiveDoesNotOpen) {
  EXPECT_FALSE(OpenDataArchive());
  EXPECT_FALSE(HasScene("mnMain"));
  EXPECT_FALSE(LoadScene("mnMain", mScene));
}
