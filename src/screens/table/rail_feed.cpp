/*
 * Turns royale fight records and duel hit points into a short list of result lines and rebuilds
 * the line widgets when their text changes. Royale data enters through update_royale and duel data
 * through on_duel_phase; both fill _fights, _eliminations and _feed_round and then call render,
 * which asks choose_lines for the lines and line_text for their markup. The names and own ids must
 * be refreshed before fights are turned into entries, because entry_of looks them up. The widget
 * stays hidden while there is no line to show.
 */
#include "screens/table/rail_feed.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "model/data/i18n_manager.h"
#include "model/royale/royale_names.h"
#include "model/royale/royale_standings_source.h"
#include "screens/table/opponent_roster_bar.h"
#include "screens/table/rail_style.h"
#include "screens/theme/ui_tokens.h"

namespace {

// The name comes as "#rrggbb"; the "#" is cut off because the callers write their own in front.
QString hex(const QColor& c) { return c.name(QColor::HexRgb).mid(1); }

// Result fields may sit in a nested "result" object or flat in the record itself. The reference
// can point into rec, so it must not outlive it.
const Dict& result_of(const Dict& rec) {
  const Dict& r = dict::get(rec, "result");
  return r.is_object() ? r : rec;
}

// A draw counts as finished too: a loser_side of -1 is present and not null, while a missing or
// null one means there is no result yet.
bool finished(const Dict& rec) {
  if (!rec.is_object() || dict_bool(rec, "pending", false)) return false;
  const Dict& r = result_of(rec);
  return r.contains("loser_side") && !r["loser_side"].is_null();
}

// Identifies a fight in _taken so that repeated updates add it once. Without a fight_id the key is
// the round and both side keys, as in "3|x|y", so the order of the sides matters.
std::string fight_key(const Dict& rec) {
  const std::string id = dict_str(rec, "fight_id", "");
  if (!id.empty()) return id;
  return std::to_string(dict_int(rec, "round", 0)) + "|" + OpponentRosterBar::side_key(rec, "a") + "|" +
         OpponentRosterBar::side_key(rec, "b");
}

}  // namespace

RailFeed::RailFeed(QWidget* parent) : QWidget(parent) {
  setObjectName("Feed");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(3);
  _title = RailStyle::label("FeedTitle", 9, UITokens::TEXT_MUTED, "body", 700, 2);
  box->addWidget(_title);
  _lines = new QWidget(this);
  _lines->setObjectName("Lines");
  _lines->setAttribute(Qt::WA_TransparentForMouseEvents);
  _lines_layout = new QVBoxLayout(_lines);
  _lines_layout->setContentsMargins(0, 0, 0, 0);
  _lines_layout->setSpacing(2);
  box->addWidget(_lines);
  hide();
}

// Without an I18nManager the fallback text is filled with the same params, so the feed also works
// before set_i18n.
QString RailFeed::tr(const std::string& key, const Dict& params, const std::string& fallback) const {
  return QString::fromStdString(_i18n ? _i18n->t(key, params, fallback) : I18nManager::format(fallback, params));
}

// The order of the steps matters: names and deaths first, then the fights, and the new hit points
// are stored last.
void RailFeed::update_royale(const std::vector<Dict>& rows, const std::map<std::string, int>& places,
                             const RoyaleStandingsSource& source) {
  _names.clear();
  _own.clear();
  std::map<std::string, int> hp_now;
  for (const Dict& row : rows) {
    const std::string id = dict_str(row, "id", "");
    hp_now[id] = static_cast<int>(dict_int(row, "hp", 0));
    if (dict_bool(row, "is_self", false)) _own.insert(id);
    const std::string name = dict_str(row, "name", id);
    _names[id] = RoyaleNames::localized(name.empty() ? id : name, _i18n);
    // _dead lets each elimination be noted once. On the first call _primed is still false, so
    // players already out by then are recorded but not announced.
    if (!dict_bool(row, "is_alive", true) && !_dead.count(id)) {
      _dead.insert(id);
      if (_primed) {
        const auto it = places.find(id);
        _pending.push_back(Elimination{id, it == places.end() ? -1 : it->second});
      }
    }
  }
  const int current = source.round_index();
  int found = -1;
  std::vector<Dict> fresh;
  // Looks for the newest round with a finished fight, going back two rounds at most: from round 5
  // it tries 5, 4 and 3. A negative current round skips the loop and leaves found at -1.
  for (int r = current; r >= std::max(0, current - 2); --r) {
    std::vector<Dict> done;
    for (const Dict& rec : source.get_fights_for_round(r))
      if (finished(rec)) done.push_back(rec);
    if (done.empty()) continue;
    found = r;
    for (const Dict& rec : done)
      if (!_taken.count(fight_key(rec))) fresh.push_back(rec);
    break;
  }
  // A round older than the one on show is ignored. A newer one replaces the fights and takes over
  // the waiting eliminations; the same round only gains fights not yet taken.
  if (found >= 0 && found >= _feed_round) {
    if (found > _feed_round) {
      _feed_round = found;
      _fights.clear();
      // A moved-from vector has no guaranteed content, so _pending is cleared explicitly
      // afterwards.
      _eliminations = std::move(_pending);
      _pending.clear();
    }
    for (const Dict& rec : fresh) {
      _taken.insert(fight_key(rec));
      _fights.push_back(entry_of(rec));
    }
  }
  // Eliminations noticed while a round is already on show join it. Before any round has been shown
  // they wait in _pending.
  if (_feed_round >= 0 && !_pending.empty()) {
    _eliminations.insert(_eliminations.end(), _pending.begin(), _pending.end());
    _pending.clear();
  }
  // Replaced only after entry_of has run, because that reads the previous update's hit points as
  // the value before the fight.
  _hp_seen = std::move(hp_now);
  _primed = true;
  render();
}

RailFeed::FightEntry RailFeed::entry_of(const Dict& rec) const {
  FightEntry e;
  const Dict& r = result_of(rec);
  // Anything that is not a number becomes -1, which line_text draws as a fight without a loser.
  e.loser = r.contains("loser_side") && r["loser_side"].is_number() ? static_cast<int>(dict_int(r, "loser_side", -1)) : -1;
  e.ghost = dict_bool(rec, "is_ghost", false);
  const std::string a = OpponentRosterBar::side_key(rec, "a");
  const std::string b = OpponentRosterBar::side_key(rec, "b");
  if (e.loser == 0 || e.loser == 1) {
    // Damage is the loser's hit points before the fight minus those after: a seat with 30 and a
    // result of 22 give 8. If the seat has no hero_hp, the value from the last update is used; if
    // that is missing too, dmg stays -1 and no number is drawn.
    const int after = static_cast<int>(dict_int(r, e.loser == 0 ? "hero_hp_a" : "hero_hp_b", 0));
    const Dict& seat = dict::get(rec, e.loser == 0 ? "seat_a" : "seat_b");
    std::optional<int> before;
    if (seat.is_object() && seat.contains("hero_hp")) before = static_cast<int>(dict_int(seat, "hero_hp", 0));
    else if (const auto it = _hp_seen.find(e.loser == 0 ? a : b); it != _hp_seen.end()) before = it->second;
    if (e.loser == 1 && e.ghost) e.dmg = 0;
    else if (before) e.dmg = std::max(0, *before - after);
  }
  e.a_you = _own.count(a) > 0;
  // A ghost on side b may carry the player's id without being the player; that case is kept in
  // ghost_of_you instead.
  e.b_you = _own.count(b) > 0 && !e.ghost;
  // The name from the current rows wins, then the one in the record, and finally the bare id.
  auto name_of = [&](const std::string& id, const char* key) {
    const auto it = _names.find(id);
    if (it != _names.end()) return it->second;
    const std::string raw = dict_str(rec, key, "");
    return RoyaleNames::localized(raw.empty() ? id : raw, _i18n);
  };
  e.a_name = name_of(a, "a_name");
  e.b_name = e.ghost ? dict_str(rec, "b_name", "") : name_of(b, "b_name");
  if (e.ghost) {
    e.ghost_of_you = _own.count(b) > 0;
    if (const auto it = _names.find(b); it != _names.end()) e.ghost_of = it->second;
  }
  return e;
}

// Only the name changes here. on_duel_phase reports nothing as long as it is empty.
void RailFeed::update_duel(const std::string& foe_name) {
  _duel_foe_name = foe_name;
  render();
}

// With 30 and 30 remembered at combat, a later call with 30 and 24 gives a foe loss of 6, shown as
// a win for the player with 6 damage.
void RailFeed::on_duel_phase(bool combat, int own_hp, int foe_hp) {
  if (combat) {
    _duel_remembered = true;
    _duel_own = own_hp;
    _duel_foe = foe_hp;
    return;
  }
  // The remembered flag is dropped once an exchange is reported, so further calls outside combat
  // add nothing until the next combat.
  if (!_duel_remembered || _duel_foe_name.empty()) return;
  const int own_loss = _duel_own - own_hp;
  const int foe_loss = _duel_foe - foe_hp;
  _duel_remembered = false;
  ++_duel_count;
  // Zero-based like the royale rounds: the first exchange gives 0, and title_text shows it as 1.
  _feed_round = _duel_count - 1;
  FightEntry e;
  e.a_you = true;
  e.b_name = _duel_foe_name;
  // Equal losses above zero go to the player as the winner. If neither side lost hit points, loser
  // stays -1 and the line shows no winner.
  if (foe_loss > 0 && foe_loss >= own_loss) {
    e.loser = 1;
    e.dmg = foe_loss;
  } else if (own_loss > 0) {
    e.loser = 0;
    e.dmg = own_loss;
  }
  _fights = {e};
  _eliminations.clear();
  render();
}

// Joins own fights, eliminations and other fights in that order, then cuts from the end. One own
// fight, three eliminations and five others give 1 + 2 + 1 = 4 lines.
std::vector<RailFeed::Line> RailFeed::choose_lines() const {
  std::vector<Line> own, others, outs;
  for (const FightEntry& f : _fights) {
    Line l;
    l.fight = f;
    l.you = f.a_you || f.b_you;
    (l.you ? own : others).push_back(l);
  }
  // Equal damage keeps the order of the records; an unknown damage of -1 sorts behind 0.
  std::stable_sort(others.begin(), others.end(), [](const Line& x, const Line& y) { return x.fight.dmg > y.fight.dmg; });
  for (const Elimination& e : _eliminations) {
    Line l;
    l.out = true;
    l.you = _own.count(e.id) > 0;
    const auto it = _names.find(e.id);
    l.name = it == _names.end() ? e.id : it->second;
    l.place = e.place;
    outs.push_back(l);
  }
  // Moves the player's own elimination to the front before the cut, so that it is not the one
  // dropped.
  std::stable_partition(outs.begin(), outs.end(), [](const Line& l) { return l.you; });
  if (static_cast<int>(outs.size()) > MAX_ELIMINATIONS) outs.resize(MAX_ELIMINATIONS);
  std::vector<Line> lines = own;
  lines.insert(lines.end(), outs.begin(), outs.end());
  lines.insert(lines.end(), others.begin(), others.end());
  if (static_cast<int>(lines.size()) > MAX_LINES) lines.resize(MAX_LINES);
  for (Line& l : lines) l.text = line_text(l);
  return lines;
}

// For the player the given name is ignored and the translated "You" is shown.
QString RailFeed::name_markup(const std::string& name, bool you) const {
  if (you)
    return "<b><span style=\"color:#" + hex(UITokens::GOLD) + "\">" +
           RailStyle::bb_safe(tr("ui.royale.you", Dict::object(), "You")) + "</span></b>";
  return "<span style=\"color:#" + hex(UITokens::TEXT_PRIMARY) + "\">" +
         RailStyle::bb_safe(RailStyle::short_name(QString::fromStdString(name), MAX_NAME_CHARS)) + "</span>";
}

// The copy's label around the source's shortened name: shortening the whole
// label ("Copy: Ashen Warden") would leave only its first word.
QString RailFeed::ghost_markup(const FightEntry& f) const {
  const QString source = f.ghost_of_you ? tr("ui.royale.you", Dict::object(), "You")
                                        : RailStyle::short_name(QString::fromStdString(f.ghost_of), MAX_NAME_CHARS);
  const QString label = tr("ui.royale.ghost_of", Dict{{"name", source.toStdString()}}, "Copy: {name}");
  return "<span style=\"color:#" + hex(UITokens::TEXT_PRIMARY) + "\">" + RailStyle::bb_safe(label) + "</span>";
}

QString RailFeed::line_text(const Line& l) const {
  const QString muted = "<span style=\"color:#" + hex(UITokens::TEXT_MUTED) + "\">";
  if (l.out) {
    // The key is built from two choices: a known place for the player gives
    // "ui.rail.feed.out_you", an unknown one "ui.rail.feed.out_np_you".
    std::string key = l.place > 0 ? "ui.rail.feed.out" : "ui.rail.feed.out_np";
    if (l.you) key += "_you";
    return tr(key, Dict{{"name", name_markup(l.name, l.you).toStdString()}, {"place", l.place}}, "{name} out");
  }
  const FightEntry& f = l.fight;
  const QString a = name_markup(f.a_name, f.a_you);
  // A ghost whose source is unknown falls back to the name its record gave for side b.
  const QString b = f.ghost && (f.ghost_of_you || !f.ghost_of.empty()) ? ghost_markup(f) : name_markup(f.b_name, f.b_you);
  if (f.loser != 0 && f.loser != 1) return a + " " + muted + QString::fromUtf8("⇄") + "</span> " + b;
  // The winner stands left of the arrow whichever side it fought on: loser 1 gives a ▸ b, loser 0
  // gives b ▸ a.
  QString text = (f.loser == 1 ? a : b) + " " + muted + QString::fromUtf8("▸") + "</span> " + (f.loser == 1 ? b : a);
  if (f.dmg > 0)
    text += " <span style=\"color:#" + hex(UITokens::DANGER) + "\">" + QString::fromUtf8("−") + QString::number(f.dmg) +
            "</span>";
  return text;
}

// _feed_round counts from zero, so 2 is shown as 3; the initial -1 is raised to 1.
QString RailFeed::title_text() const {
  return tr("ui.rail.feed.title", Dict{{"round", std::max(1, _feed_round + 1)}}, "ROUND {round} RESULTS");
}

void RailFeed::render() {
  const std::vector<Line> lines = choose_lines();
  setVisible(!lines.empty());
  QStringList texts;
  for (const Line& l : lines) texts << l.text;
  const QString title = title_text();
  // The title takes part in the comparison, so a new round with the same lines still redraws.
  texts << title;
  if (texts == _shown) return;
  _shown = texts;
  _title->setText(title);
  // deleteLater waits for the event loop, so the old panels are taken out of the layout and hidden
  // at once; otherwise they could show beside the new ones.
  for (QWidget* w : _line_widgets) {
    _lines_layout->removeWidget(w);
    w->hide();
    w->deleteLater();
  }
  _line_widgets.clear();
  for (const Line& l : lines) {
    auto* panel = new QWidget(_lines);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setAttribute(Qt::WA_StyledBackground);
    QColor accent = l.out ? UITokens::DANGER : (l.you ? UITokens::GOLD : UITokens::BORDER_SUBTLE);
    if (l.out) accent.setAlphaF(0.75f);
    else if (l.you) accent.setAlphaF(0.8f);
    // HexArgb keeps the accent's alpha, which the plain colour name would lose.
    panel->setStyleSheet(QString("background: rgba(255,235,199,9); border-left: 2px solid %1; border-radius: 3px;")
                             .arg(accent.name(QColor::HexArgb)));
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(7, 2, 4, 2);
    auto* label = new QLabel(l.text, panel);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = RailStyle::font("body", 500);
    font.setPixelSize(LINE_PX);
    label->setFont(font);
    // The panel's style sheet has no selector and so reaches its children; the label must switch
    // off the background and border for itself.
    label->setStyleSheet("color: #" + hex(UITokens::TEXT_SECONDARY) + "; background: transparent; border: none;");
    box->addWidget(label);
    _lines_layout->addWidget(panel);
    _line_widgets.push_back(panel);
  }
}
