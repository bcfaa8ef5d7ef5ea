/*
 * Keeps one window's UI Automation elements and the snapshot they answer from, both guarded by one
 * mutex. update() grows the element list and replaces the snapshot, element() hands out counted
 * references, and disconnect() empties both and then tells UI Automation to drop each element.
 */
#include "window/uia_element_set.h"

#include <utility>

#include "window/uia_definitions.h"
#include "window/uia_element.h"

namespace velmo {

void UiaElementSet::update(AccessibleSnapshot snapshot) {
  std::lock_guard lock(mutex_);
  // A reset snapshot marks the set as disconnected, so no elements are made after disconnect().
  if (!snapshot_) {
    return;
  }
  // The list only grows, so each new element's index equals its position. If the tree shrinks, the
  // extra elements stay here and element() hides them.
  while (elements_.size() < snapshot.tree.nodes.size()) {
    ComPtr<UiaElement> element;
    *element.put() = new UiaElement(shared_from_this(), elements_.size());
    elements_.push_back(std::move(element));
  }
  *snapshot_ = std::move(snapshot);
}

std::optional<AccessibleSnapshot> UiaElementSet::snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

ComPtr<UiaElement> UiaElementSet::element(size_t index) const {
  std::lock_guard lock(mutex_);
  ComPtr<UiaElement> element;
  // Both bounds are checked because the element list never shrinks. For example, with 5 elements
  // and a 3-node tree, index 3 comes back empty.
  if (!snapshot_ || index >= elements_.size() || index >= snapshot_->tree.nodes.size()) {
    return element;
  }
  UiaElement* raw = elements_[index].get();
  // The caller gets its own reference; the set keeps the one it stores.
  raw->AddRef();
  *element.put() = raw;
  return element;
}

// UI Automation is told outside the lock: it may call the elements back.
void UiaElementSet::disconnect() {
  std::vector<ComPtr<UiaElement>> elements;
  {
    std::lock_guard lock(mutex_);
    snapshot_.reset();
    elements = std::move(elements_);
    elements_.clear();
  }
  for (const ComPtr<UiaElement>& element : elements) {
    ::UiaDisconnectProvider(element.get());
  }
}

}  // namespace velmo
