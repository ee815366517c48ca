#pragma once
// Links of a page (a rectangle with URLs and an optional target page) and the book's bookmarks.
#include <memory>
#include <string>

#include "model/MBasicObject.h"

class TMURL : public TMBasicObject {
 public:
  explicit TMURL(TModelNode* owner) : TMBasicObject(owner) {}
  TL_MODEL_CLASS(TMURL)

  std::string src;
};

class TMURLs : public TMBasicObjects {
 public:
  explicit TMURLs(TModelNode* owner) : TMBasicObjects(owner) { SetItemClass(MakeModelItem<TMURL>); }
  const char* ClassName() const override { return "TMURLs"; }
  TMURL* Add() { return static_cast<TMURL*>(AddNew()); }
  TMURL* GetItem(int index) const { return static_cast<TMURL*>(Item(index)); }
};

class TMLink : public TMBasicObject {
 public:
  explicit TMLink(TModelNode* owner) : TMBasicObject(owner), urls_(std::make_unique<TMURLs>(this)) {}
  TL_MODEL_CLASS(TMLink)

  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  TMURLs& urls() const { return *urls_; }
  // The number, as text, of the document page the link leads to; empty for a web link.
  std::string page;

 private:
  std::unique_ptr<TMURLs> urls_;
};

class TMLinks : public TMBasicObjects {
 public:
  explicit TMLinks(TModelNode* owner) : TMBasicObjects(owner) { SetItemClass(MakeModelItem<TMLink>); }
  const char* ClassName() const override { return "TMLinks"; }
  TMLink* Add() { return static_cast<TMLink*>(AddNew()); }
  TMLink* GetItem(int index) const { return static_cast<TMLink*>(Item(index)); }
};

class TMBookmark : public TMBasicObject {
 public:
  // The colour starts as a pseudo-random number from 0 to 2147483646.
  explicit TMBookmark(TModelNode* owner);
  TL_MODEL_CLASS(TMBookmark)

  std::string title;
  int32_t page = 1;
  uint32_t color = 0;
};

class TMBookmarks : public TMBasicObjects {
 public:
  explicit TMBookmarks(TModelNode* owner) : TMBasicObjects(owner) { SetItemClass(MakeModelItem<TMBookmark>); }
  const char* ClassName() const override { return "TMBookmarks"; }
  TMBookmark* Add() { return static_cast<TMBookmark*>(AddNew()); }
  TMBookmark* GetItem(int index) const { return static_cast<TMBookmark*>(Item(index)); }
  // Inserts a bookmark made elsewhere and makes this list its owner.
  void Insert(int index, std::unique_ptr<TMBookmark> bookmark) { TMBasicObjects::Insert(index, std::move(bookmark)); }
};
