// The admin panel's rules files: the deep merge that keeps every key the form
// does not edit, the tournaments file's text (key order kept, CRLF ending)
// and the tavern cost rows as the form shows and saves them.
#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include "core/dict.h"
#include "core/file_io.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/outside_values.h"
#include "core/saturating.h"
#include "core/text.h"
#include "model/combat/combat_rules.h"
#include "model/data/card_file_form.h"
#include "model/match/rules/game_rules.h"
#include "screens/admin/admin_rules_tab.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/clamping_spin_box.h"
#include "services/app/game_version.h"
#include "services/app/ranked_manager.h"
#include "services/match/fight_timer_settings.h"

// Works on a copy, so neither argument changes. Keys found only in existing stay as they are:
// {"timers":{"a":1,"b":2}} merged with {"timers":{"a":5}} gives {"timers":{"a":5,"b":2}}. An
// existing that is no object counts as empty, and edits that are no object change nothing.
Dict AdminRulesTab::merge_rules(const Dict& existing, const Dict& edits) {
  Dict result = existing.is_object() ? existing : Dict::object();
  if (!edits.is_object()) return result;
  for (auto it = edits.begin(); it != edits.end(); ++it) {
    auto found = result.find(it.key());
    // Goes one level deeper only when both sides hold an object. In any other pairing the edit
    // takes the whole place, so an object edit replaces a stored number. No key is ever removed: a
    // null edit is stored as null.
    if (found != result.end() && found->is_object() && it.value().is_object())
      *found = merge_rules(*found, it.value());
    else
      result[it.key()] = it.value();
  }
  return result;
}

Dict AdminRulesTab::_whole_numbers(const Dict& value) { return CardFileForm::integral_numbers(value); }

// The clamps repeat the ranges of the two spectator spin boxes, because this static function can
// be called without the form. A delay of 900 becomes 600 and a cap of 0 becomes 1.
std::string AdminRulesTab::tournaments_json_text(const Dict& existing, int delay_sec, int max_per_match) {
  Dict out = existing.is_object() ? existing : Dict::object();
  // Replaced whole in its place, or added last (an ordered object keeps both).
  out["spectators"] = Dict{{"delay_sec", std::clamp(delay_sec, 0, 600)},
                           {"max_per_match", std::clamp(max_per_match, 1, 500)}};
  // One tab per nesting level. The line breaks inside the text are plain LF; only the end of the
  // file gets CRLF.
  return _whole_numbers(out).dump(1, '\t') + "\r\n";
}

// A caller can't tell a missing file from a broken one by the result. That suits filling the form,
// where both mean the fallbacks, but a writer has to treat the empty object as a reason to stop or
// read the file itself.
Dict AdminRulesTab::_read_json_dict(const std::string& path) {
  if (!FileIO::exists(path)) return Dict::object();
  FileReadResult file = FileIO::read(path);
  Dict out;
  if (!file.ok || !parse_dict(file.data, out) || !out.is_object()) return Dict::object();
  return out;
}

// Entry 0 of the stored list is dropped, so [0,5,7,8,9,10] gives the rows 5,7,8,9,10. A short list
// is filled up with zeros: [0,5] gives 5,0,0,0,0. The default costs come in only when the stored
// value is no array at all.
std::vector<int> AdminRulesTab::_cost_rows_of(const Dict& stored) {
  std::vector<int> costs = GameRules::DEFAULT_TAVERN_UPGRADE_COSTS;
  if (stored.is_array()) {
    costs.clear();
    // llround takes halves away from zero, so a stored 4.5 is shown as 5. An entry to_double can't
    // turn into a number counts as 0 but keeps its place, so the later tiers don't shift.
    for (const Dict& entry : stored) costs.push_back(static_cast<int>(std::llround(dict::to_double(entry, 0.0))));
  }
  while (costs.size() < 6) costs.push_back(0);
  // The padding above guarantees at least six entries, which keeps begin() + 6 inside the vector.
  // Entries after the sixth are left out.
  return std::vector<int>(costs.begin() + 1, costs.begin() + 6);
}

// The reverse of _cost_rows_of, with each cost held to 0..99: the rows 5,7,8,9,120 become
// [0,5,7,8,9,99].
std::vector<int> AdminRulesTab::_costs_of_rows(const std::vector<int>& rows) {
  // Entry t is the cost of upgrading from tier t: entry 0 serves no tier.
  std::vector<int> costs = {0};
  // The result has six entries whatever the size of rows: a missing row costs 0 and a row past the
  // fifth is ignored.
  for (size_t i = 0; i < 5; ++i) costs.push_back(i < rows.size() ? std::clamp(rows[i], 0, 99) : 0);
  return costs;
}

// ---- the Game Rules tab ----

namespace {

// These ids are both the "id" values in rank_tiers and the ends of the spin box names, such as
// RankTier_gold. The defaults below match them by index. The loops that build, load and collect
// the leagues each run to a literal 5, so a new league has to change both arrays and all three
// loops.
const char* const RANK_TIER_IDS[] = {"bronze", "silver", "gold", "diamond", "master"};
constexpr int RANK_TIER_DEFAULTS[] = {0, 1100, 1250, 1400, 1600};
// Wide enough for the longest label, so every field lines up.
constexpr int LABEL_WIDTH = 260;

// The fallback stands in whenever rounded_in yields no value, so a caller has a number for its
// spin box even when the key is absent.
int whole(const Dict& v, int fallback) {
  return static_cast<int>(dict::rounded_in(v, -sat::LIMIT, sat::LIMIT).value_or(fallback));
}

QLabel* section_title(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(16);
  f.setBold(true);
  l->setFont(f);
  l->setWordWrap(true);
  return l;
}

}  // namespace

AdminRulesTab::AdminRulesTab(AdminPanel& panel) : AdminTab(panel) {}

// The name serves twice: as the widget's object name and as the key under which rules_spin finds
// it again for loading and saving. It has to be unique, since a second row of the same name would
// take over the map entry and leave the first box out of both.
QSpinBox* AdminRulesTab::_add_rules_spin_row(QBoxLayout* parent, const QString& label, const QString& name, int min,
                                          int max, int value) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* l = new QLabel(label);
  l->setMinimumWidth(LABEL_WIDTH);
  // Out-of-range typing is brought to the nearer end, not cut to fit.
  auto* spin = new ClampingSpinBox;
  spin->setObjectName(name);
  // The range has to come before the value. A spin box starts with the range 0..99, so setting
  // 1000 first would leave 99 in the box.
  spin->setRange(min, max);
  spin->setValue(value);
  spin->setMinimumWidth(100);
  row->addWidget(l);
  row->addWidget(spin);
  row->addStretch(1);
  // The label and the spin box were made without a parent. They get the page as theirs here,
  // because the column they join already hangs under the page's layout.
  parent->addLayout(row);
  _rules_spins[name] = spin;
  return spin;
}

// Fills the form with default values only and reads no file; _load_rules_from_json brings in the
// stored ones. It has to run before any load or save, as those use the widgets created here
// without checking for null. The returned scroll area has no parent, so the caller has to place it
// in one.
QWidget* AdminRulesTab::_build_game_rules_tab() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName("GameRulesScroll");
  scroll->setWidgetResizable(true);
  // With no horizontal bar, the page is kept to the width of the view, which is why the long hint
  // and note texts wrap.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  page->setObjectName("GameRulesPage");
  // The panel's dark surface under the form, not the platform's light one.
  scroll->setStyleSheet("QScrollArea, #GameRulesPage { background: #15131b; } QCheckBox { color: #e2dcce; }");
  auto* lay = new QVBoxLayout(page);
  lay->setSpacing(12);
  auto* title = new QLabel("Game Rules", page);
  QFont f = title->font();
  f.setPixelSize(22);
  f.setBold(true);
  title->setFont(f);
  lay->addWidget(title);
  auto* hint = new QLabel("Configure starting economy and tavern upgrade costs (Tier 1→2 through Tier 5→6). "
                          "Saved to data/rules.json and loaded into PlayerState on match start.",
                          page);
  hint->setWordWrap(true);
  lay->addWidget(hint);

  auto* balance = new QHBoxLayout;
  auto* balance_label = new QLabel("Balance Version", page);
  balance_label->setMinimumWidth(LABEL_WIDTH);
  _balance_version = new QLineEdit(page);
  _balance_version->setObjectName("BalanceVersionEdit");
  // The placeholder is a sample only: text() doesn't return it, so a field left empty is saved as
  // an empty balance_version.
  _balance_version->setPlaceholderText("2026-09-29a");
  _balance_version->setMinimumWidth(160);
  auto* note = new QLabel("Bump on every balance change (shown in the menu, compared with the server).", page);
  note->setWordWrap(true);
  balance->addWidget(balance_label);
  balance->addWidget(_balance_version);
  balance->addWidget(note, 1);
  lay->addLayout(balance);

  // The new column joins the page's layout before any row is added to it, so sections appear in
  // the order of these calls and their rows find the page as parent.
  auto block = [&](const QString& heading) {
    auto* b = new QVBoxLayout;
    b->setSpacing(8);
    b->addWidget(section_title(heading, page));
    lay->addLayout(b);
    return b;
  };
  QVBoxLayout* rating = block("Rating / Leagues (rules.json rating + rank_tiers)");
  // The literal defaults of these rows appear again as fallbacks in _load_rules_from_json. The two
  // have to agree, or a key absent from the file would show another number after a load than the
  // fresh form does.
  _add_rules_spin_row(rating, "Start MMR", "RatingStartMmrSpin", 0, 5000, 1000);
  _add_rules_spin_row(rating, "K (after calibration)", "RatingKSpin", 1, 128, 32);
  _add_rules_spin_row(rating, "Calibration K", "RatingCalKSpin", 1, 128, 48);
  _add_rules_spin_row(rating, "Calibration games", "RatingCalGamesSpin", 0, 100, 10);
  for (int i = 0; i < 5; ++i)
    _add_rules_spin_row(rating, QString("League %1 min MMR").arg(RANK_TIER_IDS[i]), QString("RankTier_%1").arg(RANK_TIER_IDS[i]),
                        0, 9999, RANK_TIER_DEFAULTS[i]);
  QVBoxLayout* royale = block("Battle royale rating (rules.json royale)");
  _rate_vs_bots = new QCheckBox("Bots count as rating opponents while humans are few (off = humans only)", page);
  _rate_vs_bots->setObjectName("RoyaleRateVsBotsCheck");
  royale->addWidget(_rate_vs_bots);
  _add_rules_spin_row(royale, "Bot MMR", "RoyaleBotMmrSpin", 0, 5000, 1000);
  // These boxes hold fractions and can't go into _rules_spins, which keeps QSpinBox pointers. The
  // returned pointer is kept in a member instead, and rules_spin doesn't find them by name.
  auto share_row = [&](const QString& label, const char* name, double value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* l = new QLabel(label, page);
    l->setMinimumWidth(LABEL_WIDTH);
    auto* spin = new QDoubleSpinBox(page);
    spin->setObjectName(name);
    spin->setRange(0.0, 1.0);
    spin->setSingleStep(0.05);
    // Values are rounded to two decimals when set, so a stored 0.333 is shown as 0.33 and the next
    // save writes 0.33.
    spin->setDecimals(2);
    spin->setValue(value);
    spin->setMinimumWidth(100);
    row->addWidget(l);
    row->addWidget(spin);
    row->addStretch(1);
    royale->addLayout(row);
    return spin;
  };
  _bot_weight = share_row("Result vs bot, × human", "RoyaleBotWeightSpin", 0.25);
  _humans_share = share_row("Humans only from share", "RoyaleHumansShareSpin", 0.5);
  QVBoxLayout* spectators =
      block("Tournament spectators (tournaments.json spectators; the server reads it — ships with the server)");
  _add_rules_spin_row(spectators, "Live view delay, s (against peeking)", "SpectatorDelaySpin", 0, 600, 60);
  _add_rules_spin_row(spectators, "Viewers per bracket game", "SpectatorCapSpin", 1, 500, 50);

  QVBoxLayout* economy = block("Starting Economy");
  _add_rules_spin_row(economy, "Starting Gold", "StartingGoldSpin", 0, 999, GameRules::DEFAULT_STARTING_GOLD);
  _add_rules_spin_row(economy, "Starting Income / Turn", "StartingIncomeSpin", 0, 99, GameRules::DEFAULT_STARTING_INCOME);
  _add_rules_spin_row(economy, "Income Growth / Buy Phase", "IncomePerRoundSpin", 0, 99, GameRules::DEFAULT_INCOME_PER_ROUND);
  _add_rules_spin_row(economy, "Buy Phase, sec", "BuyPhaseSecSpin", 5, 600, static_cast<int>(GameRules::DEFAULT_BUY_PHASE_SEC));
  _add_rules_spin_row(economy, "Combat Time per Strike, sec", "StrikeTurnSecSpin", 3, 120,
                      static_cast<int>(CombatRules::ACTION_TIMER_SEC));
  _add_rules_spin_row(economy, "Combat Time Bonus, sec", "FirstStrikeBonusSpin", 0, 120,
                      static_cast<int>(CombatRules::FIRST_STRIKE_BONUS_SEC));
  _mirror_heroes = new QCheckBox("Online: both players may take the same hero (mirror matches; ranked, tournaments, all online)", page);
  _mirror_heroes->setObjectName("MirrorHeroesCheck");
  _mirror_heroes->setChecked(true);
  economy->addWidget(_mirror_heroes);

  QVBoxLayout* costs = block("Tavern Upgrade Costs");
  // A null Dict is no array, so this yields the five default costs without their unused first
  // entry.
  const std::vector<int> defaults = _cost_rows_of(Dict());
  // The name carries the tier reached, not the one left: TavernCostTier2 is the step 1→2 and takes
  // row 0, TavernCostTier6 is the step 5→6 and takes row 4.
  for (int tier = 2; tier <= 6; ++tier) {
    _add_rules_spin_row(costs, QString("Tier %1 → %2").arg(tier - 1).arg(tier), QString("TavernCostTier%1").arg(tier), 0,
                        99, defaults[static_cast<size_t>(tier - 2)]);
  }

  auto* buttons = new QHBoxLayout;
  _load_rules = new QPushButton("Load Rules from JSON", page);
  _load_rules->setObjectName("LoadRulesButton");
  _save_rules = new QPushButton("Save Rules to JSON", page);
  _save_rules->setObjectName("SaveRulesButton");
  // Opening the editor ends any match (one screen at a time), so there is no
  // running player state to push into; each match start reads the saved file.
  _apply_rules = new QPushButton("Apply to PlayerState Now", page);
  _apply_rules->setObjectName("ApplyRulesButton");
  _apply_rules->setEnabled(false);
  _apply_rules->setToolTip(APPLY_RULES_TOOLTIP);
  buttons->addWidget(_load_rules);
  buttons->addWidget(_save_rules);
  buttons->addWidget(_apply_rules);
  buttons->addStretch(1);
  lay->addLayout(buttons);
  lay->addStretch(1);
  // The lambda drops the bool that clicked carries, which would otherwise arrive as quietly.
  connect(_load_rules, &QPushButton::clicked, this, [this] { _load_rules_from_json(); });
  connect(_save_rules, &QPushButton::clicked, this, [this] { _save_rules_to_json(); });
  scroll->setWidget(page);
  return scroll;
}

// Null for an unknown name. The load and save code uses the result at once, so every name written
// there needs a row added in _build_game_rules_tab.
QSpinBox* AdminRulesTab::rules_spin(const QString& name) const {
  auto it = _rules_spins.find(name);
  return it == _rules_spins.end() ? nullptr : it->second;
}

// A missing or unreadable rules file arrives as an empty object, so the fields take their
// fallbacks. Each box also holds the value to its own range: a stored starting_gold of 5000 is
// shown as 999, and a later save writes 999.
void AdminRulesTab::_load_rules_from_json(bool quietly) {
  const Dict rules = _read_json_dict(content_file(AdminPanel::RULES_PATH));
  auto set = [this](const char* name, int v) { rules_spin(name)->setValue(v); };
  set("StartingGoldSpin", std::max(0, whole(dict::get(rules, "starting_gold"), GameRules::DEFAULT_STARTING_GOLD)));
  set("StartingIncomeSpin", std::max(0, whole(dict::get(rules, "starting_income"), GameRules::DEFAULT_STARTING_INCOME)));
  set("IncomePerRoundSpin", std::max(0, whole(dict::get(rules, "income_per_round"), GameRules::DEFAULT_INCOME_PER_ROUND)));
  _balance_version->setText(QString::fromStdString(text::trim(dict::to_str(dict::get(rules, "balance_version"), ""))));
  const Dict& mirror = dict::get(rules, "mirror_heroes");
  // On unless the file holds a real boolean false; a missing key, a 0 or the text "false" leaves
  // it on. The bots flag below works the other way round and needs a real boolean true.
  _mirror_heroes->setChecked(!(mirror.is_boolean() && !mirror.get<bool>()));
  const Dict timers = dict_obj(rules, "timers");
  set("BuyPhaseSecSpin", whole(dict::get(timers, "buy_phase_sec"), static_cast<int>(GameRules::DEFAULT_BUY_PHASE_SEC)));
  set("StrikeTurnSecSpin", whole(dict::get(timers, "strike_turn_sec"), static_cast<int>(CombatRules::ACTION_TIMER_SEC)));
  set("FirstStrikeBonusSpin",
      whole(dict::get(timers, "first_strike_bonus_sec"), static_cast<int>(CombatRules::FIRST_STRIKE_BONUS_SEC)));
  const Dict rating = dict_obj(rules, "rating");
  set("RatingStartMmrSpin", whole(dict::get(rating, "start_mmr"), 1000));
  set("RatingKSpin", whole(dict::get(rating, "k"), 32));
  set("RatingCalKSpin", whole(dict::get(rating, "calibration_k"), 48));
  set("RatingCalGamesSpin", whole(dict::get(rating, "calibration_games"), 10));
  const Dict royale = dict_obj(rules, "royale");
  const Dict& vs_bots = dict::get(royale, "rate_vs_bots");
  _rate_vs_bots->setChecked(vs_bots.is_boolean() && vs_bots.get<bool>());
  set("RoyaleBotMmrSpin", whole(dict::get(royale, "bot_mmr"), 1000));
  _bot_weight->setValue(dict_double(royale, "bot_weight", 0.25));
  _humans_share->setValue(dict_double(royale, "humans_only_share", 0.5));

  const Dict tournaments = _read_json_dict(content_file(tournaments_json_path));
  const Dict& spectators = dict::get(tournaments, "spectators");
  // A missing key reads as null and gives the fallbacks 60 and 50. A value of any other kind, such
  // as a number or a list, leaves both boxes as they stand.
  if (spectators.is_object() || spectators.is_null()) {
    set("SpectatorDelaySpin", whole(dict::get(spectators, "delay_sec"), 60));
    set("SpectatorCapSpin", whole(dict::get(spectators, "max_per_match"), 50));
  }
  const Dict tiers = dict_arr(rules, "rank_tiers");
  for (int i = 0; i < 5; ++i) {
    int value = RANK_TIER_DEFAULTS[i];
    // Leagues are matched by id, so their order in the file doesn't matter. The first entry with
    // the id wins, and ids the form doesn't know are passed over.
    for (const Dict& tier : tiers) {
      if (tier.is_object() && dict::to_str(dict::get(tier, "id"), "") == RANK_TIER_IDS[i]) {
        value = whole(dict::get(tier, "min_mmr"), RANK_TIER_DEFAULTS[i]);
        break;
      }
    }
    set(QString("RankTier_%1").arg(RANK_TIER_IDS[i]).toUtf8().constData(), value);
  }
  const std::vector<int> rows = _cost_rows_of(dict::get(rules, "tavern_upgrade_costs"));
  for (int tier = 2; tier <= 6; ++tier)
    set(QString("TavernCostTier%1").arg(tier).toUtf8().constData(), rows[static_cast<size_t>(tier - 2)]);
  if (!quietly) _set_status(QString("Loaded game rules from %1.").arg(AdminPanel::RULES_PATH));
}

// Collects just the keys the form edits, which lets merge_rules keep the others, including unknown
// keys inside timers, rating and royale. The spectator numbers are absent because they belong to
// the tournaments file.
Dict AdminRulesTab::_rules_edits() const {
  auto value = [this](const char* name) { return rules_spin(name)->value(); };
  std::vector<int> rows;
  // The bytes made by toUtf8() live until the end of this full expression, long enough for the
  // lookup. A pointer kept in a variable for a later statement would dangle.
  for (int tier = 2; tier <= 6; ++tier) rows.push_back(value(QString("TavernCostTier%1").arg(tier).toUtf8().constData()));
  Dict edits = Dict::object();
  edits["balance_version"] = text::trim(_balance_version->text().toStdString());
  edits["starting_gold"] = value("StartingGoldSpin");
  edits["starting_income"] = value("StartingIncomeSpin");
  edits["income_per_round"] = value("IncomePerRoundSpin");
  edits["mirror_heroes"] = _mirror_heroes->isChecked();
  edits["tavern_upgrade_costs"] = _costs_of_rows(rows);
  edits["timers"] = Dict{{"buy_phase_sec", value("BuyPhaseSecSpin")},
                         {"strike_turn_sec", value("StrikeTurnSecSpin")},
                         {"first_strike_bonus_sec", value("FirstStrikeBonusSpin")}};
  edits["rating"] = Dict{{"start_mmr", value("RatingStartMmrSpin")},
                         {"k", value("RatingKSpin")},
                         {"calibration_k", value("RatingCalKSpin")},
                         {"calibration_games", value("RatingCalGamesSpin")}};
  // An array is replaced whole by merge_rules, so the file ends up with these five entries, in the
  // order of RANK_TIER_IDS, each holding an id and a min_mmr.
  Dict tiers = Dict::array();
  for (int i = 0; i < 5; ++i)
    tiers.push_back(Dict{{"id", RANK_TIER_IDS[i]},
                         {"min_mmr", value(QString("RankTier_%1").arg(RANK_TIER_IDS[i]).toUtf8().constData())}});
  edits["rank_tiers"] = tiers;
  edits["royale"] = Dict{{"rate_vs_bots", _rate_vs_bots->isChecked()},
                         {"bot_mmr", value("RoyaleBotMmrSpin")},
                         {"bot_weight", _bot_weight->value()},
                         {"humans_only_share", _humans_share->value()}};
  return edits;
}

// The order matters: read, merge, write, and only then tell the running services. Both early
// returns leave the timers, the spectator settings and the caches untouched.
bool AdminRulesTab::_save_rules_to_json() {
  const std::string path = content_file(AdminPanel::RULES_PATH);
  Dict existing = Dict::object();
  // A missing file is no failure: existing stays an empty object and the save creates the file
  // from the form's values.
  if (FileIO::exists(path)) {
    // A rules file that is there but cannot be read is never replaced: the
    // keys only the server reads would be lost with it.
    FileReadResult file = FileIO::read(path);
    if (!file.ok || !parse_dict(file.data, existing) || !existing.is_object()) {
      _set_status(QString("The rules file %1 could not be read; it was left as it is and nothing was saved.").arg(AdminPanel::RULES_PATH));
      return false;
    }
  }
  Dict edits = _rules_edits();
  // The form has no field for these thresholds. The defaults are added only when the key is
  // absent, so thresholds already in the file survive each save.
  if (!existing.contains("hero_xp_thresholds")) edits["hero_xp_thresholds"] = GameRules::DEFAULT_HERO_XP_THRESHOLDS;
  const Dict merged = merge_rules(existing, edits);
  int error = 0;
  if (!FileIO::write_atomic(path, Hashing::packaged_json(merged), &error)) {
    Log::error(text::fmt("AdminPanel: cannot write %s (err %s).", {path, std::to_string(error)}));
    _set_status(QString("Failed to save rules (editor-only for %1/).").arg(QString::fromStdString(_services.content_root)));
    return false;
  }
  // New matches take the timers only once the file holds them.
  if (_services.fight_timers) _services.fight_timers->set_fight_timers(edits["timers"]);
  // Written second and reported separately: a failure here only adds a sentence to the status, and
  // the method still returns true because the rules file is in place.
  const bool spectators_saved = _save_tournament_spectators();
  // Both calls make the services let go of what they held from before, so they have to follow the
  // write. Each service pointer may be null and is checked first.
  if (_services.version) _services.version->clear_cache();
  if (_services.ranked) _services.ranked->reload_rules();
  QString status = QString("Saved game rules to %1.").arg(AdminPanel::RULES_PATH);
  if (!spectators_saved)
    status += QString(" Spectator settings were not saved: %1 is missing or broken.").arg(QString::fromStdString(tournaments_json_path));
  _set_status(status);
  return true;
}

bool AdminRulesTab::_save_tournament_spectators() {
  const std::string path = content_file(tournaments_json_path);
  const Dict existing = _read_json_dict(path);
  // Unlike the rules file, this one is never created here. A file holding just {} is refused too,
  // since it looks the same as a missing one.
  if (existing.empty()) {
    Log::error(text::fmt("AdminPanel: %s is missing or broken — spectators not saved.", {path}));
    return false;
  }
  const std::string text =
      tournaments_json_text(existing, rules_spin("SpectatorDelaySpin")->value(), rules_spin("SpectatorCapSpin")->value());
  int error = 0;
  // The failure goes to the log only; the caller turns the false into the text on the status line.
  if (!FileIO::write_atomic(path, text, &error)) {
    Log::error(text::fmt("AdminPanel: cannot write %s (err %s).", {path, std::to_string(error)}));
    return false;
  }
  return true;
}
