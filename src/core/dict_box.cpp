/*
 * Keeps a dictionary on the heap with value semantics: copying a box copies its dictionary, while
 * moving one hands over the pointer and leaves the source empty. Empty boxes all read as one
 * shared null.
 */
#include "core/dict_box.h"

#include "core/dict.h"

namespace {
const Dict& null_dict() {
  static const Dict kNull;
  return kNull;
}
}  // namespace

DictBox::DictBox() = default;
DictBox::DictBox(const Dict& value) : _value(std::make_unique<Dict>(value)) {}
DictBox::DictBox(Dict&& value) : _value(std::make_unique<Dict>(std::move(value))) {}
DictBox::DictBox(const DictBox& other) : _value(other._value ? std::make_unique<Dict>(*other._value) : nullptr) {}
DictBox::DictBox(DictBox&& other) noexcept = default;
DictBox::~DictBox() = default;

DictBox& DictBox::operator=(const DictBox& other) {
  if (this != &other) _value = other._value ? std::make_unique<Dict>(*other._value) : nullptr;
  return *this;
}

DictBox& DictBox::operator=(DictBox&& other) noexcept = default;

DictBox& DictBox::operator=(const Dict& value) {
  // The copy is made before the old value is freed, so value may be a reference from this box's
  // own get().
  _value = std::make_unique<Dict>(value);
  return *this;
}

DictBox& DictBox::operator=(Dict&& value) {
  _value = std::make_unique<Dict>(std::move(value));
  return *this;
}

const Dict& DictBox::get() const { return _value ? *_value : null_dict(); }

Dict& DictBox::edit() {
  if (!_value) _value = std::make_unique<Dict>();
  return *_value;
}

// An empty box equals one holding an explicit null.
bool DictBox::operator==(const DictBox& other) const { return get() == other.get(); }
