#pragma once
// The object model every form and control builds on: objects with a class
// name, components that own the components created with them as owner, and
// string lists (plain and sorted) whose entries may carry an attached object.
// Text is program text: Windows-1252 bytes in std::string.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace calvenor::platform {

class TObject {
 public:
  virtual ~TObject() = default;
  // The class name without namespaces ("TAboutBox").
  std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component is freed with its owner. Free() runs BeforeDestruction (where a
// form fires OnDestroy) and then deletes the object; an owner frees the
// components it owns in the same way, the last created first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t tag) { tag_ = tag; }

  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const { return components_.at(size_t(index)); }
  // The owned component with this name (any case), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

  void Free();
  virtual void BeforeDestruction() {}

 private:
  TComponent* owner_ = nullptr;
  std::string name_;
  intptr_t tag_ = 0;
  std::vector<TComponent*> components_;
  bool freeing_ = false;
};

// Frees the object (if any) and clears the pointer.
template <class T>
void FreeAndNil(T*& object) {
  T* o = object;
  object = nullptr;
  if (o != nullptr) o->Free();
}

// Case-insensitive comparison of program text: letters of Windows-1252 are
// folded to upper case, then the byte codes are compared. Deterministic on
// every machine (no locale is consulted). <0, 0 or >0.
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);

// A list of strings with an attached object (or number) per entry.
class TStrings : public TObject {
 public:
  virtual int Count() const = 0;
  virtual std::string Strings(int index) const = 0;
  virtual void SetStrings(int index, const std::string& s) = 0;
  virtual intptr_t ObjectData(int index) const = 0;
  virtual void SetObjectData(int index, intptr_t data) = 0;
  virtual void InsertObject(int index, const std::string& s, intptr_t data) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  // Adds at the end, or at its sorted place in a sorted list; returns the index.
  virtual int AddObject(const std::string& s, intptr_t data);

  std::string operator[](int index) const { return Strings(index); }
  int Add(const std::string& s) { return AddObject(s, intptr_t{0}); }
  int AddObject(const std::string& s, TObject* object) { return AddObject(s, reinterpret_cast<intptr_t>(object)); }
  void Insert(int index, const std::string& s) { InsertObject(index, s, 0); }
  TObject* Objects(int index) const { return reinterpret_cast<TObject*>(ObjectData(index)); }
  void SetObjects(int index, TObject* object) { SetObjectData(index, reinterpret_cast<intptr_t>(object)); }

  // The first entry equal to s ignoring case, or -1.
  virtual int IndexOf(const std::string& s) const;
  int IndexOfObject(intptr_t data) const;
  // The entries joined by CR LF (with a line end after the last); setting
  // splits at CR LF, LF or CR.
  virtual std::string Text() const;
  virtual void SetText(const std::string& text);
  void Assign(const TStrings& source);
  void AddStrings(const TStrings& source);
  virtual void Exchange(int a, int b);
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  // Lines of a text file (bytes as they stand, any line end); false when the
  // file cannot be read or written.
  [[nodiscard]] bool LoadFromFile(const std::string& path);
  [[nodiscard]] bool SaveToFile(const std::string& path) const;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
 public:
  int Count() const override { return int(items_.size()); }
  std::string Strings(int index) const override { return items_.at(size_t(index)).text; }
  void SetStrings(int index, const std::string& s) override;
  intptr_t ObjectData(int index) const override { return items_.at(size_t(index)).data; }
  void SetObjectData(int index, intptr_t data) override { items_.at(size_t(index)).data = data; }
  void InsertObject(int index, const std::string& s, intptr_t data) override;
  void Delete(int index) override;
  void Clear() override { items_.clear(); }
  int AddObject(const std::string& s, intptr_t data) override;
  using TStrings::AddObject;
  int IndexOf(const std::string& s) const override;
  void Exchange(int a, int b) override;

  bool Sorted() const { return sorted_; }
  // Switching sorting on sorts the list (equal entries keep their order).
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  void Sort();
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
  // In a sorted list: true when s is present; index is its place or the
  // place it would be inserted at.
  bool Find(const std::string& s, int& index) const;

 private:
  struct Item {
    std::string text;
    intptr_t data = 0;
  };
  std::vector<Item> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

}  // namespace calvenor::platform
