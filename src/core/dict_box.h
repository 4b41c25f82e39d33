#pragma once
// A dictionary kept by value behind a pointer, so a record declared in a
// header can hold one with only the dictionary's forward header (the full
// JSON header stays in the .cpp files that read or build it). Null until a
// value is given; reads see a null dictionary then.
#include <memory>

#include "core/dict_fwd.h"

class DictBox {
 public:
  DictBox();
  DictBox(const Dict& value);  // NOLINT: a dictionary is taken as it is
  DictBox(Dict&& value);       // NOLINT
  DictBox(const DictBox& other);
  DictBox(DictBox&& other) noexcept;
  DictBox& operator=(const DictBox& other);
  DictBox& operator=(DictBox&& other) noexcept;
  DictBox& operator=(const Dict& value);
  DictBox& operator=(Dict&& value);
  ~DictBox();

  const Dict& get() const;
  operator const Dict&() const { return get(); }  // NOLINT: reads take it as the dictionary
  // The value to change in place (made null first when there is none).
  Dict& edit();
  bool operator==(const DictBox& other) const;

 private:
  std::unique_ptr<Dict> _value;
};
