/*
 * Tests the reference counting of shared image handles against a fake registry. Handles raise and
 * lower the count in an entry, and the release that brings it to zero asks the registry for a
 * purge without removing the entry itself. ScopedRegistry is set up before any handle, and entries
 * are declared ahead of the handles that use them, so both outlive them. The last test repeats the
 * counting from several threads at once.
 */
#include "FakeImageRegistry.h"

#include "render/SharedImage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Kivo::Image;
using Kivo::SharedImageEntry;
using Kivo::SharedImageHandle;
using KivoTest::FakeImageRegistry;
using KivoTest::ScopedRegistry;

TEST(SharedImageHandle, CopiesCountAndTheLastReleaseAsksForAPurge) {
  FakeImageRegistry app;
  ScopedRegistry scoped(&app);
  SharedImageEntry entry;
  {
    SharedImageHandle first;
    first.AssignEntry(&entry);
    {
      // The copy takes a second reference; the end of the inner block gives it back, which lowers
      // the count to 1 and must not yet ask for a purge.
      SharedImageHandle second(first);
      EXPECT_EQ(entry.mRefCount.load(), 2);
    }
    EXPECT_EQ(entry.mRefCount.load(), 1);
    EXPECT_FALSE(app.purgeRequested);
  }
  EXPECT_EQ(entry.mRefCount.load(), 0);
  EXPECT_TRUE(app.purgeRequested);
}

// Between the last release and the purge an entry sits in the registry with a count of zero.
// Looking it up again in that time must find the same entry, so created comes back false and the
// purge leaves it alone.
TEST(SharedImageHandle, AnEntryLookedUpAgainBeforeThePurgeSurvives) {
  FakeImageRegistry app;
  ScopedRegistry scoped(&app);
  bool created = false;
  {
    SharedImageHandle handle;
    app.AcquireSharedImage(handle, "IMAGES/A.PNG", "", &created);
    EXPECT_TRUE(created);
  }
  SharedImageHandle again;
  app.AcquireSharedImage(again, "IMAGES/A.PNG", "", &created);
  EXPECT_FALSE(created);
  app.PurgeUnusedSharedImages();
  EXPECT_EQ(app.shared.size(), 1u);
  // With the handle released the count is zero again, and this time nothing picks the entry up
  // before the purge.
  again.Release();
  app.PurgeUnusedSharedImages();
  EXPECT_TRUE(app.shared.empty());
}

TEST(SharedImageHandle, UnsharedImagesAndAssignment) {
  FakeImageRegistry app;
  ScopedRegistry scoped(&app);
  SharedImageHandle empty;
  EXPECT_EQ(empty.GetImage(), nullptr);
  EXPECT_EQ(empty.GetSharedImage(), nullptr);

  Image picture;
  SharedImageHandle unshared;
  unshared.AssignUnsharedImage(&picture);
  EXPECT_EQ(unshared.GetImage(), &picture);
  SharedImageHandle copy(unshared);
  EXPECT_EQ(copy.GetImage(), &picture);
  // Assigning from a handle with only an unshared image leaves an empty handle.
  SharedImageHandle target;
  target.AssignHandle(unshared);
  EXPECT_EQ(target.GetImage(), nullptr);
  unshared.Release();
  EXPECT_EQ(unshared.GetImage(), nullptr);

  // Assigning a handle to itself keeps the entry alive.
  SharedImageEntry entry;
  SharedImageHandle self;
  self.AssignEntry(&entry);
  // Releasing the old entry before taking the new one would bring the count to zero here and ask
  // for a purge, although the handle still uses the entry.
  self.AssignHandle(self);
  SharedImageHandle& alias = self;
  self = alias;
  EXPECT_EQ(self.mEntry, &entry);
  EXPECT_EQ(entry.mRefCount.load(), 1);
  EXPECT_FALSE(app.purgeRequested);
  self.AssignEntry(nullptr);
  EXPECT_EQ(entry.mRefCount.load(), 0);
  EXPECT_TRUE(app.purgeRequested);
}

TEST(SharedImageHandle, CountsStayExactAcrossThreads) {
  FakeImageRegistry app;
  ScopedRegistry scoped(&app);
  SharedImageEntry entry;
  SharedImageHandle root;
  root.AssignEntry(&entry);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each pass takes and drops several references. The root handle holds one throughout, so the
    // count cannot properly reach zero; a lost update would show as a wrong final count or as a
    // purge request.
    threads.emplace_back([&root] {
      for (int i = 0; i < 20000; ++i) {
        SharedImageHandle a(root);
        SharedImageHandle b;
        b.AssignHandle(a);
        b = a;
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  EXPECT_EQ(entry.mRefCount.load(), 1);
  EXPECT_FALSE(app.purgeRequested);
}
