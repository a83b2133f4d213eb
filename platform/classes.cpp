/*
 * Implements class names, component ownership and string lists. A component enters its owner's
 * list on construction, and both Free and the owner's destructor run BeforeDestruction before
 * deleting it. Text comparison without case goes through CompareText, which the sorted list uses
 * for sorting and for binary search alike, so Find needs the entries to be in that order. TStrings
 * builds its bulk operations on virtual entry methods, while TStringList stores the entries and
 * overrides what sorting changes.
 */
#include "platform/classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <typeinfo>

#include "platform/codepage.h"
#include "platform/ospath.h"

namespace calvenor::platform {

std::string TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
  // the mangled name is used instead.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? std::string(demangled.get()) : std::string(mangled);
  const size_t colon = name.rfind("::");
  // For "calvenor::platform::TStringList" the last "::" is at 18, so 20 characters go and
  // "TStringList" remains.
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Set here too, for objects deleted without Free: a Free call made during the teardown then
  // returns at once.
  freeing_ = true;
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // The child leaves the list and loses its owner before it is deleted, so its destructor does
    // not search this list. Reading back() afresh on each turn allows for children that remove
    // others as they go.
    components_.pop_back();
    c->owner_ = nullptr;
    c->BeforeDestruction();
    delete c;
  }
  // Without this the owner would later delete the same object again.
  if (owner_ != nullptr) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::Free() {
  // BeforeDestruction may lead back here; the flag keeps the object from being deleted twice. The
  // object must come from new.
  if (freeing_) return;
  freeing_ = true;
  BeforeDestruction();
  delete this;
}

namespace {

// The inverse of UpperCp1252 (codepage.h) on the letters it folds.
unsigned char FoldLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Capitals lie 32 below their small letters here as well, except 0xD7, the multiplication sign,
  // which has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

}  // namespace

int CompareText(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  const char* pa = a.data();
  const char* pb = b.data();
  size_t i = 0;
  while (i < n) {
    // Equal characters are equal in any case: texts that share a long start
    // (the lines of a sorted list) pass over it eight characters at a time,
    // and only a character that differs is folded.
    if constexpr (std::endian::native == std::endian::little) {
      if (i + 8 <= n) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x == y) {
          i += 8;
          continue;
        }
        // In little-endian order the first character is the lowest byte. For "abcdefgh" and
        // "abXdefgh" the lowest differing bit is 16, and 16 / 8 moves i on by 2.
        i += size_t(std::countr_zero(x ^ y)) / 8;  // the first character that differs
      }
    }
    if (pa[i] != pb[i]) {
      // Taken as unsigned, so that codes from 0x80 up sort after ASCII. 'a' against 'B' gives 65 -
      // 66 = -1.
      const int ca = static_cast<unsigned char>(UpperCp1252(pa[i]));
      const int cb = static_cast<unsigned char>(UpperCp1252(pb[i]));
      if (ca != cb) return ca - cb;
    }
    ++i;
  }
  if (a.size() == b.size()) return 0;
  // One text is the start of the other, and the shorter sorts first.
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string UpperCase(const std::string& s) { return UpperCp1252(s); }

std::string LowerCase(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = char(FoldLower(static_cast<unsigned char>(c)));
  return out;
}

// ---- TStrings

int TStrings::AddObject(const std::string& s, intptr_t data) {
  const int index = Count();
  InsertObject(index, s, data);
  return index;
}

int TStrings::IndexOf(const std::string& s) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (SameText(Strings(i), s)) return i;
  return -1;
}

int TStrings::IndexOfObject(intptr_t data) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (ObjectData(i) == data) return i;
  return -1;
}

std::string TStrings::Text() const {
  std::string out;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    out += Strings(i);
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(const std::string& text) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    // CR LF counts as one line end: "a\r\n\nb" gives "a", "" and "b". A line end at the very end
    // adds no empty entry, so text produced by Text() does not grow when set again.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& source) {
  // Clearing the list would otherwise empty the source before it is copied.
  if (&source == this) return;
  BeginUpdate();
  Clear();
  AddStrings(source);
  EndUpdate();
}

void TStrings::AddStrings(const TStrings& source) {
  // The count is taken once, so adding a list to itself ends after the original number of entries.
  const int n = source.Count();
  for (int i = 0; i < n; ++i) AddObject(source.Strings(i), source.ObjectData(i));
}

void TStrings::Exchange(int a, int b) {
  const std::string sa = Strings(a);
  const intptr_t da = ObjectData(a);
  SetStrings(a, Strings(b));
  SetObjectData(a, ObjectData(b));
  SetStrings(b, sa);
  SetObjectData(b, da);
}

bool TStrings::LoadFromFile(const std::string& path) {
  std::ifstream in(OsPath::FromProgramText(path).Fs(), std::ios::binary);
  if (!in) return false;
  // The whole file is read before the list is touched, so a failed read leaves the old entries in
  // place.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  SetText(text);
  return true;
}

bool TStrings::SaveToFile(const std::string& path) const {
  std::ofstream out(OsPath::FromProgramText(path).Fs(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << Text();
  // Closing flushes the buffer, so a write error that shows up only then still reaches the result.
  out.close();
  return !out.fail();
}

// ---- TStringList

void TStringList::SetStrings(int index, const std::string& s) { items_.at(size_t(index)).text = s; }

void TStringList::InsertObject(int index, const std::string& s, intptr_t data) {
  // An index out of range is moved to the nearest end instead of failing, unlike the at() access
  // in SetStrings.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, Item{s, data});
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
}

bool TStringList::Find(const std::string& s, int& index) const {
  // First entry not less than s.
  auto it = std::lower_bound(items_.begin(), items_.end(), s,
                             [](const Item& item, const std::string& key) { return CompareText(item.text, key) < 0; });
  index = int(it - items_.begin());
  return it != items_.end() && CompareText(it->text, s) == 0;
}

int TStringList::AddObject(const std::string& s, intptr_t data) {
  if (!sorted_) return TStrings::AddObject(s, data);
  int index = 0;
  if (Find(s, index)) {
    if (duplicates_ == dupIgnore) return index;
    // Nothing is added and nothing is thrown; the caller learns of the duplicate only from -1.
    // dupAccept falls through to the insertion.
    if (duplicates_ == dupError) return -1;
  }
  // Equal entries keep the order in which they were added.
  auto it = std::upper_bound(items_.begin(), items_.end(), s,
                             [](const std::string& key, const Item& item) { return CompareText(key, item.text) < 0; });
  // Worked out before the insertion, which invalidates the iterator. Adding "b" to "a", "B", "c"
  // gives 2, after its equal.
  index = int(it - items_.begin());
  items_.insert(it, Item{s, data});
  return index;
}

int TStringList::IndexOf(const std::string& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index = 0;
  return Find(s, index) ? index : -1;
}

// Whole items change places, so the attached data moves with its text.
void TStringList::Exchange(int a, int b) { std::swap(items_.at(size_t(a)), items_.at(size_t(b))); }

void TStringList::SetSorted(bool sorted) {
  // A list that is already sorted is not sorted again.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return CompareText(a.text, b.text) < 0; });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  // Sort an index permutation, then apply it, so the comparer sees the list
  // as it stands.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // The comparer receives positions in the unchanged list, so it must not modify the list. Ties
  // keep their order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // An order of 2, 0, 1 puts the old entry 2 first, followed by the old entries 0 and 1.
  for (int i : order) sorted.push_back(items_[size_t(i)]);
  items_ = std::move(sorted);
}

}  // namespace calvenor::platform
