/*
 * Turns a creature's tags, status values and poison stacks into a sorted column of badges.
 * refresh() keeps copies of its inputs, so a later change of icon size or limit can rebuild the
 * column without the caller. Each such change goes through redraw(), which drops the old child
 * widgets, asks the static collect() for the entries, makes new icons and then places them.
 * collect() touches no widget state, so it can be called without a bar.
 */
#include "screens/card/status_badge_bar.h"

#include <algorithm>
#include <cmath>

#include "core/outside_values.h"
#include "core/saturating.h"
#include "model/data/status_catalog.h"
#include "screens/card/card_text.h"
#include "screens/card/status_icon.h"
#include "services/app/content_scope.h"

namespace {

// Decides whether a status value makes its name a badge: false, 0, an empty string and null do
// not. Arrays and objects do, even empty ones.
bool counts_present(const Dict& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<int64_t>() != 0;
  if (value.is_number()) return value.get<double>() != 0.0;
  if (value.is_string()) return !value.get<std::string>().empty();
  return !value.is_null();
}

// A missing key, or a value that is neither a number nor a boolean, reads as 0.
int64_t int_of(const Dict& statuses, const std::string& key) {
  if (!statuses.is_object() || !statuses.contains(key)) return 0;
  const Dict& v = statuses[key];
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number()) return dict::whole_in(v, -sat::LIMIT, sat::LIMIT).value_or(0);
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  return 0;
}

}  // namespace

StatusBadgeBar::StatusBadgeBar(QWidget* parent) : QWidget(parent) {
  setObjectName("StatusBadgeBar");
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  hide();
}

std::vector<StatusBadgeEntry> StatusBadgeBar::collect(const I18nManager* i18n,
                                                      const std::vector<std::string>& live_tags,
                                                      const Dict& live_statuses,
                                                      const std::vector<std::string>& innate_tags,
                                                      const std::vector<Dict>& poison_stacks) {
  // Innate tags go through the same badge_key() mapping as the live ones below, so the two can be
  // compared.
  std::vector<std::string> innate;
  for (const auto& t : innate_tags) innate.push_back(StatusCatalog::badge_key(t));
  auto is_innate = [&](const std::string& k) { return std::find(innate.begin(), innate.end(), k) != innate.end(); };

  std::vector<std::string> raw;
  // Duplicates are dropped by raw name, before the mapping to badge keys. A tag that is also a
  // status counts once, yet two different names that share one badge key both get through, which
  // the aura count relies on.
  auto add_raw = [&](const std::string& k) {
    if (std::find(raw.begin(), raw.end(), k) == raw.end()) raw.push_back(k);
  };
  for (const auto& t : live_tags) add_raw(t);
  if (live_statuses.is_object()) {
    for (auto it = live_statuses.begin(); it != live_statuses.end(); ++it) {
      if (counts_present(it.value())) add_raw(it.key());
    }
  }

  std::vector<StatusBadgeEntry> entries;
  auto find = [&](const std::string& k) -> StatusBadgeEntry* {
    for (auto& e : entries) {
      if (e.key == k) return &e;
    }
    return nullptr;
  };
  int aura_count = 0;
  bool risen_raw = false;
  for (const auto& r : raw) {
    std::string key = StatusCatalog::badge_key(r);
    // Poison is left out here because its badge is built from the stacks further down.
    if (key.empty() || key == "poisoned") continue;
    if (key == "aura") {
      ++aura_count;
      continue;
    }
    // Noted before the duplicate check, since another raw name may already have made the entry for
    // this key.
    if (r == "risen") risen_raw = true;
    if (find(key)) continue;
    StatusBadgeEntry e;
    e.key = key;
    e.title = QString::fromStdString(StatusCatalog::display_name(i18n, key));
    e.granted = !is_innate(key) && key != "blood_cost";
    entries.push_back(e);
  }
  // find() returns a pointer into `entries`, which a push_back may invalidate, so each result is
  // used up before the next entry is added.
  if (StatusBadgeEntry* c = find("carapace")) {
    bool up = live_statuses.is_object() && live_statuses.contains("carapace_up") &&
              counts_present(live_statuses["carapace_up"]);
    c->active = up;
    c->detail = up ? card_t(i18n, "ui.status.carapace_intact", "intact") : card_t(i18n, "ui.status.carapace_broken", "broken");
  }
  if (aura_count > 0) {
    StatusBadgeEntry e;
    e.key = "aura";
    e.title = QString::fromStdString(StatusCatalog::display_name(i18n, "aura"));
    e.granted = true;
    // One aura shows no number; two differently named ones show "2".
    e.count = aura_count > 1 ? QString::number(aura_count) : "";
    entries.push_back(e);
  }
  if (risen_raw) {
    if (StatusBadgeEntry* e = find("risen")) e->granted = true;
  }
  // Counters only decorate entries made above. Their number comes from the statuses, so a counter
  // present just as a tag shows 0, and they are never marked as gained in play.
  for (const auto& counter : COUNTER_KEYS) {
    StatusBadgeEntry* e = find(counter);
    if (!e) continue;
    int64_t n = int_of(live_statuses, counter);
    e->granted = false;
    e->count = QString::number(n);
    e->detail = card_t(i18n, "ui.status." + counter + "_detail", Dict{{"n", n}}, std::to_string(n));
  }
  // Stacks add their damage but not their time: 2 for 3 turns and 1 for 5 turns read as 3 damage
  // with 5 turns. A total of 0 or less gives no badge.
  int64_t amount = 0, turns = 0;
  for (const Dict& s : poison_stacks) {
    if (!s.is_object()) continue;
    amount += int_of(s, "amount");
    turns = std::max(turns, int_of(s, "turns_left"));
  }
  if (amount > 0) {
    StatusBadgeEntry e;
    e.key = "poisoned";
    e.title = QString::fromStdString(StatusCatalog::display_name(i18n, "poisoned"));
    e.granted = true;
    e.count = QString::number(amount);
    e.detail = card_t(i18n, "ui.status.poison_detail", Dict{{"amount", amount}, {"turns", turns}},
                      "{amount} damage at the start of your turns, {turns} more");
    entries.push_back(e);
  }
  // The sort is stable, so keys with equal rank keep the order in which they were gathered.
  std::stable_sort(entries.begin(), entries.end(), [](const StatusBadgeEntry& a, const StatusBadgeEntry& b) {
    return StatusCatalog::order_of(a.key) < StatusCatalog::order_of(b.key);
  });
  return entries;
}

QString StatusBadgeBar::tooltip_for(const I18nManager* i18n, const StatusBadgeEntry& entry) {
  QStringList lines;
  lines << (entry.detail.isEmpty() ? entry.title : entry.title + " (" + entry.detail + ")");
  QString desc = QString::fromStdString(StatusCatalog::description(i18n, entry.key));
  if (!desc.isEmpty()) lines << desc;
  if (entry.granted) lines << card_t(i18n, "ui.status.gained_in_play", "Gained in play");
  return lines.join("\n");
}

void StatusBadgeBar::refresh(const std::vector<std::string>& live_tags, const Dict& live_statuses,
                             const std::vector<std::string>& innate_tags, const std::vector<Dict>& poison_stacks,
                             int blood_cost) {
  _tags = live_tags;
  _statuses = live_statuses.is_object() ? live_statuses : Dict::object();
  _innate = innate_tags;
  _poison = poison_stacks;
  _blood_cost = blood_cost;
  redraw();
}

void StatusBadgeBar::set_icon_size(int px, int gap) {
  if (px == _icon_size && gap == _gap) return;
  _icon_size = px;
  _gap = gap;
  redraw();
}

void StatusBadgeBar::set_max_icons(int count) {
  // A limit of 1 is allowed; with several entries redraw() then shows no icon, just the "+N"
  // label.
  int clamped = std::clamp(count, 1, MAX_ICONS);
  if (clamped == _max_icons) return;
  _max_icons = clamped;
  redraw();
}

std::vector<StatusIcon*> StatusBadgeBar::icons() const { return _icons; }

void StatusBadgeBar::redraw() {
  const I18nManager* i18n = ContentScope::of(this).i18n;
  for (StatusIcon* icon : _icons) {
    // deleteLater() waits for the event loop, so the old icons are hidden now to keep them from
    // showing beneath the new ones.
    icon->hide();
    icon->deleteLater();
  }
  _icons.clear();
  if (_more) {
    _more->hide();
    _more->deleteLater();
    _more = nullptr;
  }
  std::vector<StatusBadgeEntry> entries = collect(i18n, _tags, _statuses, _innate, _poison);
  // Put in after collect() has sorted, so the blood cost stands at the top whatever its rank in
  // the catalogue.
  if (_blood_cost > 0) {
    StatusBadgeEntry e;
    e.key = "blood_cost";
    e.title = QString::fromStdString(StatusCatalog::display_name(i18n, "blood_cost"));
    e.count = QString::number(_blood_cost);
    entries.insert(entries.begin(), e);
  }
  _entry_count = int(entries.size());
  size_t shown = entries.size();
  int hidden = 0;
  // The label takes one of the places: with a limit of 6, 8 entries give 5 icons and "+3", while
  // exactly 6 entries give 6 icons and no label.
  if (int(entries.size()) > _max_icons) {
    shown = size_t(_max_icons - 1);
    hidden = int(entries.size() - shown);
  }
  for (size_t i = 0; i < shown; ++i) {
    auto* icon = new StatusIcon(this);
    icon->resize(_icon_size, _icon_size);
    icon->setup(entries[i].key, entries[i].granted, entries[i].active, entries[i].count, tooltip_for(i18n, entries[i]));
    icon->show();
    _icons.push_back(icon);
  }
  if (hidden > 0) {
    _more = new QLabel(QString("+%1").arg(hidden), this);
    _more->setObjectName("MoreLabel");
    QFont f = _more->font();
    f.setPixelSize(std::max(8, int(std::floor(0.6 * _icon_size))));
    f.setBold(true);
    _more->setFont(f);
    _more->setStyleSheet("color: #f3ead9;");
    _more->setAlignment(Qt::AlignCenter);
    _more->setAttribute(Qt::WA_TransparentForMouseEvents);
    _more->show();
  }
  place();
  setVisible(!entries.empty());
}

int StatusBadgeBar::content_height() const {
  int n = int(_icons.size()) + (_more ? 1 : 0);
  // Gaps lie only between badges: 3 badges of 15 px with a gap of 1 take 47 px.
  return n <= 0 ? 0 : n * _icon_size + (n - 1) * _gap;
}

void StatusBadgeBar::place() {
  int y = 0;
  for (StatusIcon* icon : _icons) {
    icon->setGeometry(0, y, _icon_size, _icon_size);
    y += _icon_size + _gap;
  }
  if (_more) _more->setGeometry(0, y, _icon_size, _icon_size);
}
