#pragma once
// The library's list of byte strings, each with an object pointer that the list never owns. Unsorted by
// default and case-insensitive (ASCII case folding, byte order otherwise); the case-sensitive variant
// compares bytes. PDF names are case-sensitive, so collections keyed by PDF names use that variant.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TVellixStream;

struct TVellixStringItem {
  std::string text;
  void* object = nullptr;
};

class TVellixStringList {
 public:
  TVellixStringList() = default;
  virtual ~TVellixStringList() = default;

  int32_t Add(std::string_view s) { return AddObject(s, nullptr); }
  int32_t AddObject(std::string_view s, void* object);
  void AddStrings(const TVellixStringList& other);
  void Insert(int32_t index, std::string_view s) { InsertObject(index, s, nullptr); }
  void InsertObject(int32_t index, std::string_view s, void* object);
  void Delete(int32_t index);
  void Clear();

  // The caller keeps the index within 0..count-1.
  const std::string& Get(int32_t index) const { return items_[static_cast<size_t>(index)].text; }
  void* GetObject(int32_t index) const;
  void Put(int32_t index, std::string_view s);
  void PutObject(int32_t index, void* object);
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }

  int32_t IndexOf(std::string_view s) const;
  int32_t IndexOfName(std::string_view name) const;
  std::string GetValue(std::string_view name) const;
  int32_t IndexOfObject(const void* object) const;
  // Binary search: true when found; index is the found item or the place where s belongs.
  bool Find(std::string_view s, int32_t& index) const;
  int CompareStrings(std::string_view a, std::string_view b) const;

  void Sort();
  void SetSorted(bool sorted);
  bool GetSorted() const { return sorted_; }
  bool GetCaseSensitive() const { return caseSensitive_; }
  // 0 ignores an equal string added to a sorted list (the default); 1 accepts it.
  void SetDuplicates(uint8_t rule) { duplicates_ = rule; }
  void ExchangeItems(int32_t a, int32_t b);

  std::string GetTextStr() const;
  void SaveToStream(TVellixStream& stream) const;
  // Replaces the items by the lines of the text; CR, LF, CR LF and NUL each end a line.
  void SetTextStr(std::string_view text);

  void Grow();
  void SetCapacity(int32_t capacity);
  int32_t GetCapacity() const { return capacity_; }

 protected:
  bool caseSensitive_ = false;

 private:
  void QuickSort(int32_t low, int32_t high);

  std::vector<TVellixStringItem> items_;
  int32_t capacity_ = 0;
  bool sorted_ = false;
  uint8_t duplicates_ = 0;
};

class TVellixCaseSensitiveStringList : public TVellixStringList {
 public:
  TVellixCaseSensitiveStringList() { caseSensitive_ = true; }
};
