/*
 * Looks properties up by name, copies one model object onto another through its property table,
 * and keeps the ordered, owning lists that hold child objects. A deep copy recurses:
 * AssignProperties hands sub-objects to AssignFrom and lists to AssignList, which calls AssignFrom
 * again for each new item. No list change touches the item vector before the indexes it was given
 * are checked.
 */
#include "model/PropertyTable.h"

#include "platform/text.h"

const TPropertyInfo* TPropertyTable::Find(std::string_view name) const {
  for (const auto& entry : entries_)
    if (platform::SameText(entry.name, name)) return &entry;
  return nullptr;
}

const TPropertyInfo* TPropertyTable::FindExact(std::string_view name) const {
  for (const auto& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

void TReflectedObject::AssignFrom(const TReflectedObject& source) { AssignProperties(*this, source); }

void AssignProperties(TReflectedObject& destination, const TReflectedObject& source) {
  const TPropertyTable& table = destination.Properties();
  const TPropertyTable& sourceTable = source.Properties();
  auto& src = const_cast<TReflectedObject&>(source);  // sub-object accessors are not const; nothing is changed
  for (const auto& entry : table.Entries()) {
    // With a shared table the entry serves both sides and no search is needed; otherwise the name
    // is searched in the source's own table. Properties copied before a throw stay copied.
    const TPropertyInfo* from = &sourceTable == &table ? &entry : sourceTable.Find(entry.name);
    if (!from) throw EPropertyError("Property " + entry.name + " does not exist");
    if (from->kind != entry.kind) throw EPropertyError("Invalid property value for " + entry.name);
    switch (entry.kind) {
      case TPropKind::Object:
        entry.object(destination)->AssignFrom(*from->object(src));
        break;
      case TPropKind::List:
        entry.list(destination)->AssignList(*from->list(src));
        break;
      default:
        entry.set(destination, from->get(source));
        break;
    }
  }
}

void TReflectedList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

TReflectedObject* TReflectedList::Item(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].get();
}

TReflectedObject* TReflectedList::AddNew() {
  items_.push_back(NewItem());
  return items_.back().get();
}

int TReflectedList::AddItem(std::unique_ptr<TReflectedObject> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TReflectedList::Insert(int index, std::unique_ptr<TReflectedObject> item) {
  if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  item->Owner = this;
  items_.insert(items_.begin() + index, std::move(item));
}

void TReflectedList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TReflectedList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

void TReflectedList::Move(int current, int target) {
  if (current == target) return;
  CheckIndex(current);
  CheckIndex(target);
  auto item = std::move(items_[static_cast<size_t>(current)]);
  items_.erase(items_.begin() + current);
  // The target counts positions after the removal: moving 0 to 2 in A, B, C gives B, C, A.
  items_.insert(items_.begin() + target, std::move(item));
}

int TReflectedList::IndexOf(const TReflectedObject* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

void TReflectedList::AssignList(const TReflectedList& source) {
  // Clearing first would destroy the source when a list is assigned to itself.
  if (&source == this) return;
  Clear();
  for (const auto& item : source.items_) {
    // NewInstance is called on the source item, so a list of mixed classes keeps each item's
    // class. This list is passed as the owner because AddItem does not set it.
    auto copy = item->NewInstance(this);
    copy->AssignFrom(*item);
    AddItem(std::move(copy));
  }
}
