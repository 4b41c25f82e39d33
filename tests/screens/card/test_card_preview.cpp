// The card inspection: what the rules list shows and in which order, the buy
// gain, the popup's fit to the screen and dismissal, and the hover tooltip's
// placement.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "card_test_env.h"
#include "model/combat/combat_effects.h"
#include "model/data/ability_data.h"
#include "model/data/status_catalog.h"
#include "screens/card/card_hover_tooltip.h"
#include "screens/card/card_preview_content.h"
#include "screens/card/card_preview_popup.h"
#include "screens/card/card_text.h"
#include "services/app/display_settings.h"

namespace {

// Keeps just the plain text of the lines, so that a failed check can print the whole list in a
// readable form.
std::vector<std::string> plains(const std::vector<PreviewLine>& lines) {
  std::vector<std::string> out;
  for (const PreviewLine& l : lines) out.push_back(l.plain);
  return out;
}

// Compares whole lines and returns the first match, or -1 when there is none. Since -1 is lower
// than every real index, a test that compares two positions must first make sure that the earlier
// line exists.
int index_of(const std::vector<PreviewLine>& lines, const std::string& plain) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].plain == plain) return int(i);
  return -1;
}

// The amount travels in string_value as attack/health, such as "1/1", while value stays 0. The per
// text has the form key:step or key:step:cap, so "fallen:2:3" means once for every 2 fallen, at
// most 3 times.
Dict buff_on_play(const std::string& per, const std::string& stats) {
  return Dict{{"trigger", "ON_PLAY"}, {"effect", "BUFF_STATS"}, {"value", 0},
              {"string_value", stats}, {"target", "SELF"},   {"per", per}};
}

// What is wrong with the popup's sections as laid out now: a section of
// either column that runs under another or leaves the panel, a stat callout
// shown cut or over another.
std::vector<std::string> section_faults(const CardPreviewPopup& popup) {
  // Every fault is collected as text instead of stopping at the first, so one run names all the
  // broken sections. An empty list means that the layout passed.
  std::vector<std::string> faults;
  QWidget* panel = popup.panel();
  std::vector<std::pair<std::string, QRect>> sections;
  // Each column is reached through the parent of a widget known to be in it. Only direct children
  // count as sections, since a nested widget would always overlap the one that holds it. Positions
  // are mapped to the panel so that both columns can be compared.
  for (QWidget* column : {popup.card_image()->parentWidget(), popup.rules_area()->parentWidget()})
    for (QWidget* w : column->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->isVisibleTo(panel))
        sections.emplace_back((w->objectName() + "/" + w->metaObject()->className()).toStdString(),
                              QRect(w->mapTo(panel, QPoint(0, 0)), w->size()));
  // Without a minimum of 7 sections, a popup that shows nothing would have no overlaps and would
  // pass.
  if (sections.size() < 7) faults.push_back("only " + std::to_string(sections.size()) + " sections");
  // Starting j at i + 1 tests each pair once and never a section against itself. Sections that
  // merely touch are fine: a QRect at x 0 with width 10 covers pixels 0 to 9 and does not
  // intersect one that starts at 10.
  for (size_t i = 0; i < sections.size(); ++i) {
    if (!panel->rect().contains(sections[i].second)) faults.push_back(sections[i].first + " leaves the panel");
    for (size_t j = i + 1; j < sections.size(); ++j)
      if (sections[i].second.intersects(sections[j].second))
        faults.push_back(sections[i].first + " overlaps " + sections[j].first);
  }
  std::vector<QRect> callouts;
  // The callouts are looked up by object name, so renaming one in the popup is reported as a
  // missing callout.
  for (const char* name : {"PreviewTier", "PreviewCost", "PreviewAttack", "PreviewHealth"}) {
    auto* callout = panel->findChild<QWidget*>(name);
    if (!callout) {
      faults.push_back(std::string("no ") + name);
      continue;
    }
    // A hidden callout is legitimate, for example the tier of a card that isn't sold in the
    // tavern, so it is neither measured nor compared with the others.
    if (!callout->isVisibleTo(panel)) continue;
    const QRect at(callout->mapTo(panel, QPoint(0, 0)), callout->size());
    // A width below the size hint means that the text lacks room: a callout 40 px wide with a hint
    // of 52 is reported as "is cut (40 of 52 px)".
    if (callout->width() < callout->sizeHint().width())
      faults.push_back(std::string(name) + " is cut (" + std::to_string(callout->width()) + " of " +
                       std::to_string(callout->sizeHint().width()) + " px)");
    if (!panel->rect().contains(at)) faults.push_back(std::string(name) + " leaves the panel");
    for (const QRect& other : callouts)
      if (at.intersects(other)) faults.push_back(std::string(name) + " overlaps another callout");
    // The rectangle is added after its own check, so each callout is compared with the earlier
    // ones only and never with itself.
    callouts.push_back(at);
  }
  return faults;
}

}  // namespace

// The local player's fallen units and blood paid, as a test sets them.
struct FixedTally : PlayerTally {
  int fallen = 0, blood = 0;
  // Keys match exactly and in lower case, and an unknown key gives 0. The "Blood:1" case below
  // therefore passes only if the key is lowered before the tally is asked.
  int tally_value(const std::string& key) const override { return key == "fallen" ? fallen : key == "blood" ? blood : 0; }
};

class CardPreview : public CardEnv {
 protected:
  // The tally is a member because the context stores its address; a local in match_context would
  // be gone by the time the context is used.
  FixedTally _tally;

  // Expected texts go through the same card_t lookup with the same catalogue as the fixture's
  // contexts, so the tests compare translated lines without tying themselves to one language.
  std::string t(const std::string& key, const std::string& fallback, const Dict& params = Dict::object()) const {
    return card_t(i18n.get(), key, params, fallback).toStdString();
  }
  // Outside a match: the texts and catalogues only.
  CardPreviewContent::Context content() const {
    CardPreviewContent::Context c;
    c.i18n = i18n.get();
    c.factions = &factions;
    c.cards = &cards;
    return c;
  }
  // Each call overwrites the one shared tally, so a context returned earlier sees the new numbers
  // too. Build the context right before using it, as the tests do.
  CardPreviewContent::Context match_context(int fallen = 0, int blood = 0) {
    CardPreviewContent::Context c = content();
    c.in_match = true;
    _tally.fallen = fallen;
    _tally.blood = blood;
    c.tally = &_tally;
    return c;
  }
};

TEST_F(CardPreview, BuyGainCountsPlayBuffsByTallyStepAndCap) {
  struct Case {
    const char* what;
    Dict abilities;
    int fallen, blood, blood_cost;
    std::pair<int, int> gain;
  };
  // In the first case 7 fallen at a step of 2 make 3 whole steps, which the cap of 3 allows, so
  // 1/1 becomes 3/3. With "2/1" the same 3 steps give 6/3. For blood, the 2 already paid and the
  // card's own cost of 3 count together, so 5 steps of 1/0 give 5/0.
  const std::vector<Case> cases = {
      {"step 2, cap 3, 7 fallen", Dict::array({buff_on_play("fallen:2:3", "1/1")}), 7, 0, 0, {3, 3}},
      {"no cap", Dict::array({buff_on_play("fallen:2", "2/1")}), 7, 0, 0, {6, 3}},
      {"blood counts the blood cost", Dict::array({buff_on_play("Blood:1", "1/0")}), 0, 2, 3, {5, 0}},
      {"negative tally counts as none", Dict::array({buff_on_play("fallen:1", "1/1")}), -4, 0, 0, {0, 0}},
      {"other per-counts are skipped", Dict::array({buff_on_play("gold:1", "1/1")}), 9, 9, 0, {0, 0}},
      {"one-part per-count is skipped", Dict::array({buff_on_play("fallen", "1/1")}), 9, 0, 0, {0, 0}},
      {"a value that is not attack/health is skipped", Dict::array({buff_on_play("fallen:1", "3")}), 5, 0, 0, {0, 0}},
      {"other triggers are skipped",
       Dict::array({Dict{{"trigger", "ON_DEATH"}, {"effect", "BUFF_STATS"}, {"string_value", "1/1"}, {"per", "fallen:1"}}}),
       5, 0, 0, {0, 0}},
  };
  // Each case gets its own tally, so no counts leak from one into the next, and c.what names the
  // case that failed.
  for (const Case& c : cases) {
    FixedTally tally;
    tally.fallen = c.fallen;
    tally.blood = c.blood;
    EXPECT_EQ(CardPreviewContent::buy_gain(c.abilities, &tally, c.blood_cost), c.gain) << c.what;
  }
}

TEST_F(CardPreview, PrintedCardWithoutRulesShowsOneNoteThenItsLimits) {
  // A card with no abilities but with both limits set. The "no abilities" note must stay first,
  // and the limits follow it instead of replacing it.
  CardData c = plain_card("card_test_bare");
  c.is_unique = true;
  c.copies_per_match = 2;
  const auto lines = CardPreviewContent::rules_lines(CardPreviewContent::card_to_dictionary(c), content());
  // The size is asserted, not merely expected, because the next three checks index the list and
  // would read past a shorter one.
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(plains(lines));
  EXPECT_EQ(lines[0].plain, t("ui.card_preview.no_abilities", "No abilities"));
  EXPECT_EQ(lines[1].plain, t("ui.card_preview.unique", "Unique"));
  EXPECT_EQ(lines[2].plain, t("ui.card_preview.rare", "Rare: {count} per match", Dict{{"count", 2}}));
}

TEST_F(CardPreview, KeywordsComeFirstInTheGlossaryThenThoseTheRulesMention) {
  // Every packaged card: its rules lines come before its keyword lines, and
  // its glossary lists its own keywords before the mentioned ones.
  int glossaries = 0;
  for (const CardPtr& card : cards.get_all_cards()) {
    const auto lines = CardPreviewContent::rules_lines(CardPreviewContent::card_to_dictionary(*card), content());
    ASSERT_FALSE(lines.empty()) << card->id;
    // The heading's index divides the list: no glossary line may come before it, and the line
    // right after it must be one. A card without the heading has no glossary to check and is
    // skipped.
    const int keywords = index_of(lines, t("ui.card_preview.keywords", "Keywords"));
    if (keywords < 0) continue;
    ++glossaries;
    for (int i = 0; i < keywords; ++i) EXPECT_NE(lines[i].kind, PreviewLine::GLOSSARY) << card->id;
    EXPECT_EQ(lines[keywords + 1].kind, PreviewLine::GLOSSARY) << card->id;
  }
  // If the heading were never found, every card would be skipped and the loop would prove nothing;
  // this count rules that out.
  EXPECT_GT(glossaries, 10) << "the pack's keyword cards have glossaries";

  // A keyword named in the text but not carried is explained after the own one.
  CardData c = plain_card("card_test_mentions");
  // The card carries only defender, while its one ability applies poison. Poison can therefore
  // enter the glossary only as a mentioned keyword.
  c.tags = {"defender"};
  const Dict record = CardPreviewContent::card_to_dictionary(c);
  Dict with_text = record;
  AbilityData a;
  a.trigger_label = "ON_ATTACK";
  a.effect_label = "APPLY_STATUS";
  a.string_value = "poison";
  a.effect_value = 1;
  a.target_type = "TARGET";
  // The ability is written into the dictionary and not into the CardData, which leaves the card's
  // own keywords as they were.
  with_text["abilities"] = Dict::array({a.to_effect_dictionary()});
  const auto lines = CardPreviewContent::rules_lines(with_text, content());
  std::vector<std::string> glossary;
  for (const PreviewLine& l : lines)
    if (l.kind == PreviewLine::GLOSSARY) glossary.push_back(l.plain);
  ASSERT_GE(glossary.size(), 1u) << ::testing::PrintToString(plains(lines));
  // Calling rfind with position 0 is a "starts with" test: it gives 0 only when the line begins
  // with the keyword's name, whatever explanation follows.
  EXPECT_EQ(glossary[0].rfind(StatusCatalog::display_name(i18n.get(), "defender"), 0), 0u) << glossary[0];
}

TEST_F(CardPreview, CountersAndBuyGainOnlyInAMatchAndBuyGainOnlyForOffers) {
  CardData c = plain_card("card_test_counter");
  AbilityData a = AbilityData::from_dictionary(buff_on_play("fallen:1", "1/1"));
  c.abilities = {a};
  const Dict printed = CardPreviewContent::card_to_dictionary(c);
  // With 4 fallen and a buff of 1/1 for each one, the counter line must say 4 and the gain line
  // +4/+4.
  const std::string now = t("ui.card_preview.fallen_now", "Now: {n}", Dict{{"n", 4}});
  const std::string gain = t("ui.card_preview.buy_gain", "Bought now: +{atk}/+{hp}", Dict{{"atk", 4}, {"hp", 4}});

  auto outside = CardPreviewContent::rules_lines(printed, content());
  EXPECT_EQ(index_of(outside, now), -1);
  EXPECT_EQ(index_of(outside, gain), -1);

  // The printed record has neither live statuses nor a tavern flag and still gets the gain line,
  // so inside a match such a record is treated as an offer.
  auto offer = CardPreviewContent::rules_lines(printed, match_context(4));
  EXPECT_GE(index_of(offer, now), 0);
  // The gain must come after the counter it is worked out from. The check above has already ruled
  // out -1 for the counter.
  EXPECT_GT(index_of(offer, gain), index_of(offer, now));

  Dict unit = printed;
  // These two keys turn the record into a live unit. From here on only in_tavern changes, so it
  // alone decides whether the gain line appears.
  unit["live_statuses"] = Dict::object();
  unit["in_tavern"] = false;
  auto on_board = CardPreviewContent::rules_lines(unit, match_context(4));
  EXPECT_GE(index_of(on_board, now), 0);
  EXPECT_EQ(index_of(on_board, gain), -1) << "a unit on the board gains nothing by being bought";
  unit["in_tavern"] = true;
  EXPECT_GE(index_of(CardPreviewContent::rules_lines(unit, match_context(4)), gain), 0);

  // A fallen count among the unit's own statuses takes the place of the player's tally, so the
  // tally's 4 must no longer be shown as the counter.
  unit["live_statuses"] = Dict{{"fallen", 2}};
  EXPECT_EQ(index_of(CardPreviewContent::rules_lines(unit, match_context(4)), now), -1)
      << "a unit that counts its own fallen shows no counter";
}

TEST_F(CardPreview, LiveSquadShowsCaptionSizeBuffsAndMutationsOnce) {
  CardPtr printed = card("card_hum_militia");
  ASSERT_TRUE(printed);
  // The attack is one above twice the printed value. For a squad of 2 the base is that doubled
  // value, so the buff line must show a delta of exactly +1 and not the whole difference from a
  // single creature.
  Dict unit = CardPreviewContent::card_to_dictionary(*printed, printed->base_attack * 2 + 1, 10);
  unit["live_statuses"] = Dict{{std::string(CombatEffects::MUTATION_STATUS_PREFIX) + "vampirism", 2}};
  unit["stack_count"] = 3;
  unit["max_health"] = 10;
  // The same keyword arrives twice, as a mutation status and as a live tag. The loop below counts
  // the lines that name it and allows one.
  unit["live_tags"] = Dict::array({"vampirism"});
  unit["stack_count"] = 2;
  const auto lines = CardPreviewContent::rules_lines(unit, match_context());
  const int base = printed->base_attack * 2;
  EXPECT_GE(index_of(lines, t("ui.card_preview.stack", "Squad: {count} creatures", Dict{{"count", 2}})), 0);
  const std::string attack_buff = t("ui.card_preview.buff_attack", "Attack {value} ({base} {delta})",
                                    Dict{{"value", base + 1}, {"base", base}, {"delta", "+1"}});
  const int buffs = index_of(lines, t("ui.card_preview.buffs", "Buffs"));
  ASSERT_GE(buffs, 0) << ::testing::PrintToString(plains(lines));
  EXPECT_EQ(index_of(lines, attack_buff), buffs + 1);
  const int mutations = index_of(lines, t("ui.card_preview.mutations", "Mutations"));
  ASSERT_GT(mutations, buffs);
  int listed = 0;
  for (const PreviewLine& l : lines)
    if (l.plain.find(t("mutation.vampirism.name", "vampirism")) != std::string::npos) ++listed;
  EXPECT_EQ(listed, 1) << "a mutation is listed once, not again as a gained keyword";
  // The number stored in the mutation status is its strength in the list: a value of 2 is printed
  // as ×2 on the line right under the heading.
  EXPECT_NE(lines[mutations + 1].plain.find("×2"), std::string::npos) << lines[mutations + 1].plain;

  unit["stack_count"] = 3;
  const PreviewLeft left = CardPreviewContent::left_column(unit, content());
  EXPECT_EQ(left.squad_caption.toStdString(),
            t("ui.card_preview.stack_bar", "×{count}, {hp} HP each", Dict{{"count", 3}, {"hp", 3}}));
}

TEST_F(CardPreview, HealthShowsItsMaximumOnlyWhenALiveUnitIsWounded) {
  CardPtr printed = card("card_hum_militia");
  Dict unit = CardPreviewContent::card_to_dictionary(*printed);
  unit["live_statuses"] = Dict::object();
  unit["max_health"] = 5;
  // At 5 of 5 the text ends in ": 5", and at 3 of 5 in ": 3/5". Testing only the end leaves the
  // translated label in front out of the comparison.
  unit["health"] = 5;
  EXPECT_TRUE(CardPreviewContent::left_column(unit, content()).health_text.endsWith(": 5"));
  unit["health"] = 3;
  EXPECT_TRUE(CardPreviewContent::left_column(unit, content()).health_text.endsWith(": 3/5"));
  CardData untiered = plain_card();
  // A card that is not sold in the tavern has no tier to show, and its finish falls back to tier
  // 0.
  untiered.not_sold_in_tavern = true;
  const PreviewLeft left = CardPreviewContent::left_column(CardPreviewContent::card_to_dictionary(untiered), content());
  EXPECT_FALSE(left.show_tier);
  EXPECT_EQ(left.finish_tier, 0);
}

TEST_F(CardPreview, StrategyHintsFollowTheSwitch) {
  CardData c = plain_card();
  CardPreviewContent::Context ctx = content();
  // A stand-alone hint source with one fixed row. The context keeps only a pointer to it, so
  // flipping the flag later changes the next result without building a new context.
  struct SwitchedHints : CardStrategyHints {
    bool on = true;
    bool hints_enabled() const override { return on; }
    std::vector<StrategyHintRow> hints_for(const std::string&) const override {
      return {{"rush", "Rush", "S", 0.6, true}};
    }
  } hints;
  bool& on = hints.on;
  ctx.hints = &hints;
  const auto lines = CardPreviewContent::rules_lines(CardPreviewContent::card_to_dictionary(c), ctx);
  const int section = index_of(lines, t("ui.card_preview.strategies", "Strategies"));
  ASSERT_GE(section, 0);
  // Strategies form the last section, so the only row must be the last line of the whole list, and
  // it starts with the strategy's name.
  EXPECT_EQ(lines.back().plain.rfind("Rush — ", 0), 0u) << lines.back().plain;
  on = false;
  EXPECT_EQ(index_of(CardPreviewContent::rules_lines(CardPreviewContent::card_to_dictionary(c), ctx),
                     t("ui.card_preview.strategies", "Strategies")),
            -1);
}

TEST_F(CardPreview, PopupFitsTheArtBetweenItsLimitsAndShrinksTheLore) {
  struct Size {
    int w, h;
    int art_min, art_max;
  };
  CardPtr longest = card("card_evo_plague_bloom");
  // Equal limits demand an exact height: 560 is the largest art and 210 the smallest. The range
  // 211 to 559 for 1280x720 excludes both ends, so there the height must really be fitted to the
  // room that is left.
  for (const Size& s : {Size{1920, 1080, 560, 560}, Size{1280, 720, 211, 559}, Size{720, 1520, 210, 560},
                        Size{900, 300, 210, 210}}) {
    QWidget root;
    root.resize(s.w, s.h);
    art->attach_to(&root);
    CardPreviewPopup popup(&root, &clock);
    root.show();
    popup.show_preview(CardPreviewContent::card_to_dictionary(*longest), true);
    // The art is fitted one frame after the show, so measuring before this step would read the
    // layout from before the fit.
    clock.step(1);
    const int art_h = popup.card_image()->height();
    EXPECT_GE(art_h, s.art_min) << s.w << "x" << s.h;
    EXPECT_LE(art_h, s.art_max) << s.w << "x" << s.h;
    // The art keeps a ratio of 250 to 350 at every height: 560 gives a width of 400, and 210 gives
    // 150.
    EXPECT_EQ(popup.card_image()->width(), int(std::lround(250.0 * art_h / 350.0)));
    EXPECT_GE(popup.lore_box()->height(), CardPreviewPopup::LORE_BOX_MIN);
    // A 300 px high screen is below what the smallest art and the lore box leave room for, so only
    // the art and lore limits are checked there and not the fit of the panel.
    if (s.h >= 720) {
      const QRect panel = popup.panel()->geometry();
      EXPECT_TRUE(root.rect().contains(panel)) << s.w << "x" << s.h << " panel " << panel.width() << "x"
                                               << panel.height();
      for (const std::string& fault : section_faults(popup)) ADD_FAILURE() << s.w << "x" << s.h << " " << fault;
      // The stats wrap below a width of 1000: one row at 1920 and 1280, two rows at 720.
      EXPECT_EQ(popup.stats_in_two_rows(), s.w < 1000) << s.w << "x" << s.h;
    }
    clock.advance(0.5);  // the entry fade has ended
    save_shot(root, QString("preview_%1x%2").arg(s.w).arg(s.h));
  }
}

// Every card of the pack, in each language at each tight size (one case each, so they run side by side).
class CardPreviewEveryCard : public CardPreview, public ::testing::WithParamInterface<std::tuple<const char*, QSize>> {};

TEST_P(CardPreviewEveryCard, LaysOutItsSectionsApart) {
  const auto& [lang, size] = GetParam();
  i18n->switch_language(lang, false);
  QWidget root;
  root.resize(size);
  DisplaySettings display;  // simplified effects: no fades to run
  display.set_vfx_quality(DisplaySettings::VFX_SIMPLIFIED, false);
  display.attach_to(&root);
  CardPreviewPopup popup(&root, &clock);
  root.show();
  // One popup shows every card in turn, so a size or a section left over from the previous card
  // would be caught as well.
  for (const CardPtr& c : cards.get_all_cards()) {
    popup.show_preview(CardPreviewContent::card_to_dictionary(*c), true);
    clock.step(1);                      // the fit runs one frame later
    QCoreApplication::processEvents();  // and the layout settles
    for (const std::string& fault : section_faults(popup))
      ADD_FAILURE() << c->id << " " << lang << " " << size.width() << "x" << size.height() << ": " << fault;
  }
}

// Two languages times two sizes give four cases, and each of them goes through the whole pack.
INSTANTIATE_TEST_SUITE_P(TightSizes, CardPreviewEveryCard,
                         ::testing::Combine(::testing::Values("ru", "en"),
                                            ::testing::Values(QSize(720, 1520), QSize(1280, 720))));

TEST_F(CardPreview, PopupStickyAndPlainDismissal) {
  QWidget root;
  root.resize(1280, 720);
  CardPreviewPopup popup(&root, &clock);
  root.show();
  CardPtr militia = card("card_hum_militia");
  const Dict record = CardPreviewContent::card_to_dictionary(*militia);
  popup.show_preview(record, true);
  // Twenty frames let the fade finish, so the checks see the settled popup and not a state in
  // between.
  clock.step(20);
  ASSERT_TRUE(popup.shown());
  EXPECT_TRUE(popup.close_button()->isVisible());
  const auto before = popup.lines().size();
  Dict changed = record;
  changed["attack"] = 99;
  popup.show_preview(changed, true);
  EXPECT_EQ(popup.lines().size(), before);
  // A sticky popup takes the mouse itself, since its panel and close button must be clickable. The
  // plain one further down is transparent to the mouse, so that the press also reaches the widget
  // beneath.
  EXPECT_FALSE(popup.testAttribute(Qt::WA_TransparentForMouseEvents));

  // A press on the panel keeps it; Escape closes it.
  QTest::mouseClick(&popup, Qt::LeftButton, {}, popup.panel()->geometry().center());
  EXPECT_TRUE(popup.shown());
  QTest::keyClick(&popup, Qt::Key_Escape);
  clock.step(20);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_TRUE(popup.current_card_id().empty());

  // Not held open: the first press anywhere closes it and still reaches the screen.
  popup.show_preview(record, false);
  clock.step(20);
  EXPECT_FALSE(popup.close_button()->isVisible());
  EXPECT_TRUE(popup.testAttribute(Qt::WA_TransparentForMouseEvents));
  QWidget under(&root);
  under.setGeometry(0, 0, 50, 50);
  // The press goes to a different widget, so the popup has to notice it without being the receiver
  // of the event.
  QTest::mouseClick(&under, Qt::LeftButton, {}, QPoint(5, 5));
  clock.step(20);
  EXPECT_FALSE(popup.isVisible());

  // A show during the hide fade keeps it open.
  popup.show_preview(record, true);
  clock.step(20);
  popup.hide_preview();
  // Three frames stop inside the hide fade. The new show must cancel the pending hide as well as
  // raise the opacity, or the popup would still vanish within the next 20 frames.
  clock.step(3);
  popup.show_preview(record, true);
  clock.step(20);
  EXPECT_TRUE(popup.shown());
  EXPECT_DOUBLE_EQ(popup.backdrop_opacity(), 1.0);

  // No clock step follows, so this way of closing must work at once and without a fade.
  CardPreviewPopup::close_now(&root);
  EXPECT_FALSE(popup.isVisible());
  QWidget empty;
  CardPreviewPopup::close_now(&empty);  // no popup: nothing happens
  CardPreviewPopup::close_now(nullptr);
}

TEST_F(CardPreview, TooltipStandsBesideTheCardAndInsideTheScreen) {
  const QSize screen(1280, 720);
  const QSize panel(350, 200);
  struct Case {
    const char* what;
    QRect card;
    QRect want;
  };
  // The panel stands 12 px beside the card and is centred on it: 100 + 120 + 12 = 232, and 300 +
  // 87 - 100 = 287. At the right edge 1220 + 12 + 350 passes 1280, so it moves to the left side.
  // Near the top the centred y is 20 - 100 = -80 and is raised to 8; near the bottom 605 is
  // lowered to 512.
  const std::vector<Case> cases = {
      {"room on the right", QRect(100, 300, 120, 174), QRect(232, 287, 350, 200)},
      {"right edge: the other side", QRect(1100, 300, 120, 174), QRect(1100 - 350 - 12, 287, 350, 200)},
      {"top edge: clamped 8 px inside", QRect(100, 0, 120, 40), QRect(232, 8, 350, 200)},
      {"bottom edge: clamped 8 px inside", QRect(100, 690, 120, 30), QRect(232, 720 - 200 - 8, 350, 200)},
  };
  for (const Case& c : cases) EXPECT_EQ(CardHoverTooltip::place(c.card, panel, screen), c.want) << c.what;
  // A panel taller than the screen is cut to 720 - 16 = 704 px, which keeps the 8 px margin at
  // both top and bottom.
  const QRect tall = CardHoverTooltip::place(QRect(100, 300, 120, 174), QSize(350, 2000), screen);
  EXPECT_EQ(tall.height(), 720 - 16);
  EXPECT_EQ(tall.y(), 8);
}

TEST_F(CardPreview, TooltipShowsAtMostThreeRulesAndFourKeywords) {
  QWidget root;
  root.resize(1280, 720);
  CardHoverTooltip tooltip(&root);
  auto* widget = new CardUI(&root);
  CardData c = plain_card("card_test_many");
  // Six keywords and five abilities exceed both limits, so the tooltip has to shorten both lists
  // and show the ellipsis.
  c.tags = {"defender", "cleave", "poison", "regeneration", "vampirism", "carapace"};
  AbilityData a = AbilityData::from_dictionary(Dict{{"trigger", "ON_ATTACK"}, {"effect", "DEAL_DAMAGE"}, {"value", 1},
                                                    {"target", "RANDOM_ENEMY"}});
  c.abilities = {a, a, a, a, a};
  widget->setup(&c);
  widget->move(100, 300);
  root.show();
  tooltip.show_card(widget);
  // The layout runs when events are processed; the sizes and positions checked below are not final
  // before that.
  QApplication::processEvents();
  const auto& shown = tooltip.shown_lines();
  // Name, 4 keywords, 3 rules, "…", the footer.
  ASSERT_EQ(shown.size(), 10u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[8], "…");
  EXPECT_TRUE(tooltip.isVisible());
  EXPECT_GE(tooltip.width(), CardHoverTooltip::PANEL_WIDTH);
  EXPECT_GT(tooltip.x(), widget->geometry().right());
  // Every line has the height its wrapped text needs at its width: none is cut.
  for (QLabel* line : tooltip.findChildren<QLabel*>())
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
  save_shot(root, "tooltip_1280x720");

  struct Touch : TouchLayout {
    bool is_touch_ui() const override { return true; }
  } touch;
  tooltip.set_touch_layout(&touch);
  // The tooltip is still open from the first part, so it is hidden first. Otherwise the check
  // could not tell a refused show from one left over.
  tooltip.hide_tooltip();
  tooltip.show_card(widget);
  EXPECT_FALSE(tooltip.isVisible()) << "no tooltip on a touch UI";
}
