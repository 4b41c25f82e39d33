/*
 * Two hashes are kept in step here: one entry per connection id, and per address its ids in
 * arrival order. admit() first works out which waiting connections could go and changes nothing
 * until both caps can be met, so a refusal leaves the books untouched.
 */
#include "dev_connections.h"

DevConnections::Admission DevConnections::admit(quint64 id, const QString& address) {
  Admission out;
  // Sizes as they will be once the dropped connections are gone.
  int same = count(address), all = total();
  const auto drop_from = [&](const QString& from) {
    for (quint64 candidate : _by_address.value(from)) {
      if (!_entries.value(candidate).waiting || out.dropped.contains(candidate)) continue;
      out.dropped.append(candidate);
      all -= 1;
      if (from == address) same -= 1;
      return true;
    }
    return false;
  };
  if (same >= _per_address && !drop_from(address)) return {};
  // A drop made for the address cap has already lowered the total. With caps 2 and 5, both full,
  // dropping one connection of the same address gives 1 and 4, and no second one has to go.
  if (all >= _total && !drop_from(fullest_address()) && !drop_from(address)) return {};
  for (quint64 gone : out.dropped) remove(gone);
  _entries.insert(id, {address, false});
  _by_address[address].append(id);
  out.admitted = true;
  return out;
}

void DevConnections::set_waiting(quint64 id, bool waiting) {
  const auto it = _entries.find(id);
  if (it != _entries.end()) it->waiting = waiting;
}

void DevConnections::remove(quint64 id) {
  const auto it = _entries.find(id);
  if (it == _entries.end()) return;
  auto list = _by_address.find(it->address);
  if (list != _by_address.end()) {
    list->removeOne(id);
    if (list->isEmpty()) _by_address.erase(list);
  }
  _entries.erase(it);
}

QString DevConnections::fullest_address() const {
  QString best;
  qsizetype most = -1;
  for (auto it = _by_address.begin(); it != _by_address.end(); ++it) {
    // Ties go to the smaller address, so the choice never rests on the hash's order.
    if (it.value().size() > most || (it.value().size() == most && it.key() < best)) {
      most = it.value().size();
      best = it.key();
    }
  }
  return best;
}
