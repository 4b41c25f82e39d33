#pragma once
// The units of a state by uid, in insertion order, with addresses that stay
// valid while units are added (a strike that summons must not invalidate the
// attacker it holds). Units are stored in fixed-capacity chunks, so a copy of
// a whole board costs one allocation per chunk instead of one per unit.
#include <cstdint>
#include <utility>
#include <vector>

#include "model/combat/combat_unit.h"

class CombatUnitTable {
 public:
  static constexpr size_t CHUNK = 16;

  CombatUnitTable() = default;
  CombatUnitTable(const CombatUnitTable& other) { _copy_from(other); }
  CombatUnitTable& operator=(const CombatUnitTable& other) {
    if (this != &other) _copy_from(other);
    return *this;
  }
  CombatUnitTable(CombatUnitTable&&) noexcept = default;
  CombatUnitTable& operator=(CombatUnitTable&&) noexcept = default;

  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  // Position order is insertion order.
  CombatUnit& at_position(size_t pos) { return _chunks[pos / CHUNK][pos % CHUNK]; }
  const CombatUnit& at_position(size_t pos) const { return _chunks[pos / CHUNK][pos % CHUNK]; }

  CombatUnit* find(int uid) { return const_cast<CombatUnit*>(static_cast<const CombatUnitTable*>(this)->find(uid)); }
  const CombatUnit* find(int uid) const {
    // Uids are handed out in sequence, so the index is usually dense: the
    // direct position answers almost every lookup without a search.
    if (!_index.empty()) {
      const int64_t k = int64_t{uid} - _index.front().first;
      if (k >= 0 && k < static_cast<int64_t>(_index.size()) && _index[static_cast<size_t>(k)].first == uid)
        return &at_position(_index[static_cast<size_t>(k)].second);
    }
    return _search(uid);
  }
  // Stores the unit under its uid: a new uid goes to the end, a known uid
  // replaces the stored unit in its place. Answers the stored unit.
  CombatUnit* store(CombatUnit&& unit);
  // The largest stored uid, or -1 when empty.
  int max_uid() const { return _index.empty() ? -1 : _index.back().first; }
  void clear();

  // Builds the table from units in insertion order; their uids must be distinct.
  void assign(std::vector<CombatUnit>&& units);

  template <typename Table, typename Unit>
  class Iterator {
   public:
    Iterator(Table* table, size_t pos) : _table(table), _pos(pos) {}
    Unit& operator*() const { return _table->at_position(_pos); }
    Unit* operator->() const { return &_table->at_position(_pos); }
    Iterator& operator++() {
      ++_pos;
      return *this;
    }
    bool operator==(const Iterator& other) const { return _pos == other._pos; }

   private:
    Table* _table;
    size_t _pos;
  };
  using iterator = Iterator<CombatUnitTable, CombatUnit>;
  using const_iterator = Iterator<const CombatUnitTable, const CombatUnit>;
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, _size); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, _size); }
  const CombatUnit& front() const { return at_position(0); }
  const CombatUnit& back() const { return at_position(_size - 1); }

  template <typename F>
  void for_each(F&& f) const {
    for (size_t pos = 0; pos < _size; ++pos) f(at_position(pos));
  }
  template <typename F>
  void for_each(F&& f) {
    for (size_t pos = 0; pos < _size; ++pos) f(at_position(pos));
  }

  // Whether any unit passes the test, in position order; walks each chunk
  // by pointer (the scans after every death and turn ask this).
  template <typename Test>
  bool any_of(Test&& test) const {
    for (const std::vector<CombatUnit>& chunk : _chunks)
      for (const CombatUnit& u : chunk)
        if (test(u)) return true;
    return false;
  }

 private:
  void _copy_from(const CombatUnitTable& other);
  const CombatUnit* _search(int uid) const;
  std::vector<std::pair<int, uint32_t>>::const_iterator _lower(int uid) const;

  // Each chunk is reserved to CHUNK and never grows past it, so it never reallocates.
  std::vector<std::vector<CombatUnit>> _chunks;
  // uid -> position, sorted by uid.
  std::vector<std::pair<int, uint32_t>> _index;
  size_t _size = 0;
};
