#pragma once
// The server's bookkeeping of open connections by peer address: at most so
// many per address and so many in all. Room for a new connection is made by
// dropping the oldest connection of the same address (or, at the total cap,
// of the address holding the most) that is done: one whose answer is written
// and only waits for the client to take it. A connection still on its way
// (its request not in yet, kept alive for the next, being answered) and an
// open WebSocket are never dropped for a newcomer: the newcomer is refused
// instead, so under overload the open connections go on being served. The
// server closes a connection that stays quiet past its time-out on its own.
#include <QHash>
#include <QList>
#include <QString>

class DevConnections {
 public:
  struct Admission {
    bool admitted = false;
    QList<quint64> dropped;  // connections to close to make room
  };

  DevConnections(int per_address, int total) : _per_address(qMax(1, per_address)), _total(qMax(1, total)) {}

  Admission admit(quint64 id, const QString& address);
  // Whether the connection may be dropped to make room (new connections wait).
  void set_waiting(quint64 id, bool waiting);
  void remove(quint64 id);
  int count(const QString& address) const { return static_cast<int>(_by_address.value(address).size()); }
  int total() const { return static_cast<int>(_entries.size()); }

 private:
  struct Entry {
    QString address;
    bool waiting = false;
  };
  QString fullest_address() const;

  int _per_address, _total;
  QHash<quint64, Entry> _entries;
  QHash<QString, QList<quint64>> _by_address;  // in the order they came
};
