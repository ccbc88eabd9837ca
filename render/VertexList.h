// A polygon of device vertices: inline room for 100, doubling beyond that.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>

namespace Kivo {

// mData points at mInline until a list needs more than kInline elements, then at mHeap, where it
// stays. Because it can point into the object itself, copying must rebuild it; a memberwise copy
// would leave it aimed at the other list's inline array.
template <class Vertex> class VertexList {
public:
  static constexpr int kInline = 100;

  VertexList() = default;
  VertexList(const VertexList& other) {
    Grow(std::max(kInline, other.mCount));
    std::copy(other.mData, other.mData + other.mCount, mData);
    mCount = other.mCount;
  }
  VertexList& operator=(const VertexList& other) {
    if (this != &other) {
      // Emptied first so that Grow doesn't carry over elements about to be overwritten.
      mCount = 0;
      Grow(other.mCount);
      std::copy(other.mData, other.mData + other.mCount, mData);
      mCount = other.mCount;
    }
    return *this;
  }

  void Grow(int capacity) {
    if (mCapacity >= capacity) {
      return;
    }
    // The old elements are copied before mHeap is replaced, since that assignment frees the
    // previous heap block.
    auto storage = std::make_unique<Vertex[]>(static_cast<std::size_t>(capacity));
    std::copy(mData, mData + mCount, storage.get());
    mHeap = std::move(storage);
    mData = mHeap.get();
    mCapacity = capacity;
  }

  void Append(const Vertex& v) {
    if (mCount == mCapacity) {
      // The 101st element moves the list from 100 inline places to 200 on the heap.
      Grow(mCapacity * 2);
    }
    mData[mCount++] = v;
  }

  void Clear() { mCount = 0; }
  int Count() const { return mCount; }
  int Capacity() const { return mCapacity; }
  bool UsesInlineStorage() const { return mData == mInline; }
  Vertex* Data() { return mData; }
  const Vertex* Data() const { return mData; }
  Vertex& operator[](int i) { return mData[i]; }
  const Vertex& operator[](int i) const { return mData[i]; }

private:
  Vertex mInline[kInline];
  std::unique_ptr<Vertex[]> mHeap;
  Vertex* mData = mInline;
  int mCount = 0;
  int mCapacity = kInline;
};

} // namespace Kivo
