/*
 * Gives URLs, links and bookmarks their property tables and draws the colour a new bookmark starts
 * with. A table is a local static built on the first call on top of the TMBasicObject table, so
 * static initialisation order across files does not matter.
 */
#include "model/MLinks.h"

#include <chrono>
#include <mutex>
#include <random>

const TPropertyTable& TMURL::StaticTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TMURL>(&TMBasicObject::StaticTable()).Text("src", &TMURL::src).Build();
  return table;
}

const TPropertyTable& TMLink::StaticTable() {
  using T = TMLink;
  // The lambda hands out the list the link already owns; urls_ is private and a unique_ptr, so a
  // plain member pointer would not do.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBasicObject::StaticTable())
                                          .Integer("x", &T::x)
                                          .Integer("y", &T::y)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .List("urls", [](T& o) { return o.urls_.get(); })
                                          .Text("page", &T::page)
                                          .Build();
  return table;
}

namespace {

// The program's generator for bookmark colours, seeded from the clock once.
uint32_t RandomColour() {
  // Initialising a local static is thread-safe, but drawing a number changes the engine, so the
  // draw needs this lock.
  static std::mutex mutex;
  static std::mt19937 engine(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::lock_guard<std::mutex> lock(mutex);
  // Both bounds are inclusive.
  return std::uniform_int_distribution<uint32_t>(0, 2147483646)(engine);
}

}  // namespace

TMBookmark::TMBookmark(TModelNode* owner) : TMBasicObject(owner), color(RandomColour()) {}

const TPropertyTable& TMBookmark::StaticTable() {
  using T = TMBookmark;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBasicObject::StaticTable())
                                          .WideText("title", &T::title)
                                          .Integer("page", &T::page)
                                          .Cardinal("color", &T::color)
                                          .Build();
  return table;
}
