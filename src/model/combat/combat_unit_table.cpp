/*
 * Keeps units in insertion order in fixed-size chunks, with a uid-sorted index of (uid, position)
 * pairs beside them. Lookups search the index and then read the chunk at that position, so
 * storing, bulk assigning, clearing and copying must each keep chunks, index and size in step.
 */
#include "model/combat/combat_unit_table.h"

#include <algorithm>

std::vector<std::pair<int, uint32_t>>::const_iterator CombatUnitTable::_lower(int uid) const {
  return std::lower_bound(_index.begin(), _index.end(), uid,
                          [](const std::pair<int, uint32_t>& e, int key) { return e.first < key; });
}

const CombatUnit* CombatUnitTable::_search(int uid) const {
  auto it = _lower(uid);
  if (it == _index.end() || it->first != uid) return nullptr;
  return &at_position(it->second);
}

CombatUnit* CombatUnitTable::store(CombatUnit&& unit) {
  auto it = _lower(unit.uid);
  if (it != _index.end() && it->first == unit.uid) {
    CombatUnit& stored = at_position(it->second);
    stored = std::move(unit);
    return &stored;
  }
  // Only the index entry is placed by uid; the unit itself goes to the end. Storing uid 5 after 3
  // and 9 gives it position 2 but index slot 1.
  const size_t offset = static_cast<size_t>(it - _index.begin());
  // True at sizes 0, 16, 32 and so on, when the last chunk is full or there is none yet. Reserving
  // before the first push keeps earlier unit addresses valid.
  if (_size % CHUNK == 0) {
    _chunks.emplace_back();
    _chunks.back().reserve(CHUNK);
  }
  std::vector<CombatUnit>& chunk = _chunks.back();
  chunk.push_back(std::move(unit));
  _index.insert(_index.begin() + static_cast<std::ptrdiff_t>(offset), {chunk.back().uid, static_cast<uint32_t>(_size)});
  ++_size;
  return &chunk.back();
}

void CombatUnitTable::assign(std::vector<CombatUnit>&& units) {
  clear();
  _chunks.reserve((units.size() + CHUNK - 1) / CHUNK);
  _index.reserve(units.size());
  for (CombatUnit& unit : units) {
    if (_size % CHUNK == 0) {
      _chunks.emplace_back();
      _chunks.back().reserve(CHUNK);
    }
    _index.emplace_back(unit.uid, static_cast<uint32_t>(_size));
    _chunks.back().push_back(std::move(unit));
    ++_size;
  }
  // The lookups rely on uid order, while the units may arrive in any. Distinct uids mean the
  // position never decides the sort.
  std::sort(_index.begin(), _index.end());
}

void CombatUnitTable::clear() {
  _chunks.clear();
  _index.clear();
  _size = 0;
}

void CombatUnitTable::_copy_from(const CombatUnitTable& other) {
  // Chunks and units already here are assigned over, so a scratch table that
  // is copied into again and again (the bots' trials) keeps its strings' and
  // lists' storage instead of allocating it anew.
  if (_chunks.size() > other._chunks.size()) _chunks.resize(other._chunks.size());
  _chunks.reserve(other._chunks.size());
  for (size_t i = 0; i < other._chunks.size(); ++i) {
    if (i == _chunks.size()) _chunks.emplace_back().reserve(CHUNK);
    // Within the reserved capacity: assigning never reallocates the chunk.
    _chunks[i].assign(other._chunks[i].begin(), other._chunks[i].end());
  }
  _index = other._index;
  _size = other._size;
}
