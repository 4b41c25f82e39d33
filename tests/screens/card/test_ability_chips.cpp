// The ability icon lookup (stems, pictures with their fallbacks, the chip
// numbers) and the chip bar (how many chips at which detail fit, the long
// press, the inline chip and the card face's chip column).
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "card_test_env.h"
#include "core/paths.h"
#include "model/data/ability_data.h"
#include "screens/card/ability_icon_bar.h"
#include "screens/card/ability_icons.h"
#include "screens/card/status_icon.h"
#include "services/app/ui_asset_manager.h"
#include "services/app/ui_settings.h"

namespace {

// Goes through the dictionary reader, so the ability is parsed from named fields. A payload such
// as "3/0" travels in string_value, and the target is always SELF.
AbilityData ability(const std::string& trigger, const std::string& effect, int value = 0,
                    const std::string& payload = "") {
  return AbilityData::from_dictionary(
      Dict{{"trigger", trigger}, {"effect", effect}, {"value", value}, {"string_value", payload}, {"target", "SELF"}});
}

// Images of different formats never compare equal, so both are converted first. A null first image
// gives false, which keeps two missing pictures from passing as a match.
bool same_pixels(const QImage& a, const QImage& b) {
  return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                            b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void send_mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held, bool* accepted = nullptr) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  // The flag is cleared before sending, so a true value afterwards was set during delivery.
  e.setAccepted(false);
  QApplication::sendEvent(w, &e);
  if (accepted) *accepted = e.isAccepted();
}

}  // namespace

class AbilityChips : public CardEnv {
 protected:
  void SetUp() override {
    CardEnv::SetUp();
    // The icon cache is static and outlasts a test. It is emptied before and after, so neither
    // pictures nor remembered misses pass from one test to the next.
    AbilityIcons::reset_cache_for_tests();
  }
  void TearDown() override {
    AbilityIcons::reset_cache_for_tests();
    CardEnv::TearDown();
  }
  // An asset table that knows the poison badge's packaged art.
  void with_poison_art(UIAssetManager& assets) {
    assets.asset_paths["icon_status_poison"] = "assets/images/ui/icon_status_poison.png";
    // A fatal assertion leaves just this helper, not the test that called it.
    ASSERT_TRUE(assets.has_asset("icon_status_poison"));
  }
};

TEST_F(AbilityChips, StemsFollowTheTablesThroughAliasesElseTheFallback) {
  struct Case {
    std::string name, stem;
    bool trigger;
  };
  // The rows cover trimming and letter case (" on_combat_start " and "give_gold"), several names
  // sharing one stem, and unknown or empty names ending at "fallback".
  for (const Case& c : std::vector<Case>{{" on_combat_start ", "when_combat_start", true},
                                         {"ON_BATTLE_START", "when_combat_start", true},
                                         {"ON_BUY_START", "when_buy_start", true},
                                         {"ON_SURVIVE_DAMAGE", "when_damage", true},
                                         {"ON_HERO_HEALED", "what_hero_heal", true},
                                         {"ON_CARAPACE_BROKEN", "fallback", true},
                                         {"", "fallback", true},
                                         {"give_gold", "what_gold", false},
                                         {"SPAWN_TOKEN", "what_summon", false},
                                         {"COMBAT_STATUS", "what_buff", false},
                                         {"HALVE_OTHERS_HEALTH", "what_halve", false},
                                         {"CHILL", "fallback", false}}) {
    // The flag picks the table, as triggers and effects are looked up separately.
    EXPECT_EQ(c.trigger ? AbilityIcons::trigger_stem(c.name) : AbilityIcons::effect_stem(c.name), c.stem) << c.name;
  }
  // Hero skills: their own table (no aliases), badge stems, else the card effects'.
  EXPECT_EQ(AbilityIcons::hero_skill_stem(Dict{{"effect", "buy_stats"}}), "what_buff");
  // The "status:" prefix marks a badge instead of an icon file. This effect names its status
  // without a payload, while APPLY_STATUS takes it from the payload: "poison:2" gives
  // "status:poison".
  EXPECT_EQ(AbilityIcons::hero_skill_stem(Dict{{"effect", "SUMMON_STATUS"}}), "status:poison");
  EXPECT_EQ(AbilityIcons::hero_skill_stem(Dict{{"effect", "APPLY_STATUS"}, {"string_value", "poison:2"}}),
            "status:poison");
  EXPECT_EQ(AbilityIcons::hero_skill_stem(Dict{{"effect", "HALVE_OTHERS_HEALTH"}}), "what_halve");
  EXPECT_EQ(AbilityIcons::hero_skill_stem(Dict{{"effect", "NO_SUCH_SKILL"}}), "fallback");
}

TEST_F(AbilityChips, EveryStemOfThePackHasItsPackagedPicture) {
  for (const std::string& stem : AbilityIcons::file_stems()) {
    const QImage* img = AbilityIcons::texture_for_stem(stem);
    ASSERT_TRUE(img) << stem;
    // A stem whose picture equals the fallback counts as missing its own file; only the stem
    // "fallback" may match.
    EXPECT_FALSE(same_pixels(*img, *AbilityIcons::fallback_texture()) && stem != "fallback") << stem;
  }
  // Not a plain name: never a path, the fallback instead.
  EXPECT_TRUE(same_pixels(*AbilityIcons::texture_for_stem("../../data/cards"), *AbilityIcons::fallback_texture()));
  EXPECT_TRUE(same_pixels(*AbilityIcons::texture_for_stem(""), *AbilityIcons::fallback_texture()));
  // Compares pointers, not pixels: a second request must return the same cached image.
  EXPECT_EQ(AbilityIcons::texture_for_stem("when_death"), AbilityIcons::texture_for_stem("when_death"));
}

TEST_F(AbilityChips, StatusEffectsAndHeroSkillsShowBadgeArtElseTheirIcon) {
  UIAssetManager assets;
  with_poison_art(assets);
  // Copied by value, so the comparisons below do not depend on the cache entry staying where it
  // is.
  const QImage buff = *AbilityIcons::texture_for_stem("what_buff");
  const QImage poison = AbilityIcons::effect_texture("APPLY_STATUS", "poison", &assets);
  EXPECT_EQ(poison.width(), AbilityIcons::STATUS_ART_PX);
  EXPECT_FALSE(same_pixels(poison, buff));
  // Without an asset table, or with one that lacks the badge, a status effect falls back to its
  // ordinary effect icon.
  EXPECT_TRUE(same_pixels(AbilityIcons::effect_texture("APPLY_STATUS", "poison", nullptr), buff));
  UIAssetManager empty;
  EXPECT_TRUE(same_pixels(AbilityIcons::effect_texture("COMBAT_STATUS", "poison", &empty), buff));
  // Even with the art at hand, a payload that names no known badge, or none at all, gets the
  // effect icon.
  for (const char* payload : {"token", ""})
    EXPECT_TRUE(same_pixels(AbilityIcons::effect_texture("APPLY_STATUS", payload, &assets), buff)) << payload;

  EXPECT_TRUE(same_pixels(AbilityIcons::hero_skill_texture(Dict{{"effect", "SUMMON_STATUS"}}, &assets), poison));
  EXPECT_TRUE(same_pixels(AbilityIcons::hero_skill_texture(Dict{{"effect", "SUMMON_STATUS"}}, &empty), buff));
  EXPECT_TRUE(same_pixels(AbilityIcons::hero_skill_texture(Dict{{"effect", "HALVE_OTHERS_HEALTH"}}),
                          *AbilityIcons::texture_for_stem("what_halve")));
  // A packaged skill's own art comes first; an id that is no plain name never becomes a path.
  const QImage own = AbilityIcons::hero_skill_texture(Dict{{"id", "hero_hum_king_tier_1_1"}, {"effect", "BUY_STATS"}});
  EXPECT_EQ(own.size(), QSize(128, 128));
  // The same file name with a folder step in front must be refused as an id, which leaves the icon
  // of the effect.
  EXPECT_TRUE(same_pixels(AbilityIcons::hero_skill_texture(Dict{{"id", "../skills/hero_hum_king_tier_1_1"},
                                                                {"effect", "BUY_STATS"}}),
                          buff));
}

TEST_F(AbilityChips, SvgStandsInForAMissingPngAndAMissIsKeptForTheRun) {
  // A small content tree in the test's own user folder lets icons be added and removed without
  // touching the packaged ones.
  const std::filesystem::path root = user_dir / "content";
  const std::filesystem::path dir = root / AbilityIcons::ICON_DIR;
  std::filesystem::create_directories(dir);
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString((dir / "fallback.png").string())));
  std::FILE* svg = std::fopen((dir / "when_death.svg").string().c_str(), "w");
  ASSERT_TRUE(svg);
  std::fputs("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
             "<rect width=\"32\" height=\"32\" fill=\"#00ff00\"/></svg>",
             svg);
  std::fclose(svg);
  // The content root is shared by the whole process. It is switched after the files are written,
  // so the first lookups already find them.
  Paths::set_content(root.string());

  const QImage* death = AbilityIcons::texture_for_stem("when_death");
  ASSERT_TRUE(death);
  // The middle pixel is taken relative to the image's own size, as the size at which the SVG is
  // drawn is not assumed here.
  EXPECT_EQ(death->pixelColor(death->width() / 2, death->height() / 2), QColor(Qt::green));
  const QImage* heal = AbilityIcons::texture_for_stem("what_heal");
  ASSERT_TRUE(heal);
  // There is neither a PNG nor an SVG for this stem, so the red fallback shows.
  EXPECT_EQ(heal->pixelColor(8, 8), QColor(Qt::red));
  // Added after the miss: the fallback stays for the rest of the run.
  QImage blue(16, 16, QImage::Format_ARGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(QString::fromStdString((dir / "what_heal.png").string())));
  EXPECT_EQ(AbilityIcons::texture_for_stem("what_heal")->pixelColor(8, 8), QColor(Qt::red));

  // Without even the fallback there is nothing to draw.
  std::filesystem::remove(dir / "fallback.png");
  // Removing the file is not enough: the cached fallback would keep answering until the cache is
  // emptied.
  AbilityIcons::reset_cache_for_tests();
  EXPECT_EQ(AbilityIcons::texture_for_stem("what_gold"), nullptr);
  EXPECT_EQ(AbilityIconBar::make_inline_chip(nullptr), nullptr);
  const AbilityData gold = ability("ON_PLAY", "ADD_GOLD", 1);
  EXPECT_EQ(AbilityIconBar::make_inline_chip(&gold), nullptr);
  // Puts the packaged content back for whatever runs next in this process.
  Paths::set_content(QUORVAL_CONTENT);
}

TEST_F(AbilityChips, ValueTextIsTheShortestSignedForm) {
  struct Case {
    AbilityData a;
    std::string text;
  };
  // A number without a payload applies to both halves, so 2 gives "+2/+2". A payload sets them
  // apart, and a zero half is dropped: "3/0" gives "+3" and "0/-1" gives "-1". Damage has no plus
  // sign, and a value of nothing but zeros gives no text.
  for (const Case& c : std::vector<Case>{{ability("ON_PLAY", "BUFF_STATS", 2), "+2/+2"},
                                         {ability("ON_PLAY", "ADD_STATS", 0, "3/0"), "+3"},
                                         {ability("ON_PLAY", "BUFF_STATS", 0, "0/-1"), "-1"},
                                         {ability("ON_PLAY", "BUFF_STATS", 0, "0/0"), ""},
                                         {ability("ON_PLAY", "ADD_MAX_HP", 3), "+3"},
                                         {ability("ON_PLAY", "DEAL_DAMAGE", 4), "4"},
                                         {ability("ON_PLAY", "DEAL_DAMAGE", -2), "-2"},
                                         {ability("ON_PLAY", "DEAL_DAMAGE", 0), ""}}) {
    EXPECT_EQ(AbilityIcons::value_text(&c.a), c.text) << c.a.get_effect_label() << " " << c.a.string_value;
  }
  EXPECT_EQ(AbilityIcons::value_text(nullptr), "");
  // compact_stats itself writes "+0" for two zeros, so leaving out an empty value is the business
  // of value_text.
  EXPECT_EQ(AbilityIcons::compact_stats(0, 0), "+0");
  EXPECT_EQ(AbilityIcons::compact_stats(-1, 3), "-1/+3");
}

TEST_F(AbilityChips, MoreChipsWinOverMoreDetailAndTheRestIsCounted) {
  std::vector<AbilityData> six;
  for (int i = 0; i < 6; ++i) six.push_back(ability("ON_PLAY", "BUFF_STATS", i + 1));
  AbilityIconBar bar;
  bar.set_vertical_layout(true);
  bar.setup(six);
  // No length set: four chips with full detail, then +2.
  ASSERT_EQ(bar.chips().size(), 4u);
  EXPECT_TRUE(bar.tier().values && bar.tier().arrows);
  ASSERT_TRUE(bar.overflow_chip());
  EXPECT_EQ(bar.overflow_chip()->label(), "+2");
  EXPECT_FALSE(bar.isHidden());
  // The length at full detail is the upper bound for the search below.
  const double full = bar.content_length();

  bar.set_available_height(full + 50);  // ample room: the same
  EXPECT_EQ(bar.chips().size(), 4u);
  EXPECT_TRUE(bar.tier().values);

  // Room for four bare chips but not four with arrows: fewer details, not fewer chips.
  AbilityIconBar probe;
  // A second bar is squeezed to one pixel, so the extreme case can be checked later without
  // disturbing the first bar.
  probe.set_vertical_layout(true);
  probe.setup(six);
  probe.set_available_height(1);
  // Grows the room pixel by pixel and stops at the first height that holds four chips. At that
  // smallest height the arrows must already have been given up.
  for (double room = 1; room < full; room += 1) {
    bar.set_available_height(room);
    if (bar.chips().size() == 4) break;
  }
  // Also catches a loop that ran to its end without ever reaching four chips.
  ASSERT_EQ(bar.chips().size(), 4u);
  EXPECT_FALSE(bar.tier().arrows);
  EXPECT_LE(bar.content_length(), bar.available_length() + 0.5);

  // No room at all: one chip of the densest tier and the overflow chip, clipped by the host.
  EXPECT_EQ(probe.chips().size(), 1u);
  EXPECT_EQ(probe.tier().glyph, AbilityIconBar::GLYPH_DENSE_PX);
  EXPECT_FALSE(probe.tier().arrows || probe.tier().values);
  ASSERT_TRUE(probe.overflow_chip());
  // Six abilities less the one chip shown leave five to count.
  EXPECT_EQ(probe.overflow_chip()->label(), "+5");

  AbilityIconBar one;
  one.set_vertical_layout(true);
  one.setup(std::vector<AbilityData>{ability("ON_DEATH", "DEAL_DAMAGE", 3)});
  one.set_available_height(1);
  EXPECT_EQ(one.chips().size(), 1u);
  // With a single ability nothing is left out, so there is no overflow chip even in one pixel of
  // room.
  EXPECT_EQ(one.overflow_chip(), nullptr);
  EXPECT_EQ(one.tier().glyph, AbilityIconBar::GLYPH_DENSE_PX);

  // An empty list clears the chips and hides the bar, even though it held a chip before.
  one.setup(std::vector<AbilityData>{});
  EXPECT_TRUE(one.isHidden());
  EXPECT_TRUE(one.chips().empty());
}

TEST_F(AbilityChips, RowFitsItsWidthAndAColumnDropsValuesTooWideForIt) {
  AbilityIconBar row;
  row.resize(300, 30);
  row.setup(std::vector<AbilityData>{ability("ON_PLAY", "BUFF_STATS", 1), ability("ON_DEATH", "DEAL_DAMAGE", 2),
                                     ability("ON_KILL", "ADD_GOLD", 1)});
  // Ample width first, to measure the row with its values shown.
  row.set_available_width(1000);
  ASSERT_EQ(row.chips().size(), 3u);
  EXPECT_TRUE(row.chips()[0]->shows_value());
  const double with_values = row.content_length();
  row.set_available_width(with_values - 1);  // one px short: the values go, the chips stay
  EXPECT_EQ(row.chips().size(), 3u);
  EXPECT_FALSE(row.tier().values);
  EXPECT_LE(row.content_length(), with_values - 1 + 0.5);

  AbilityIconBar column;
  // In a column each chip also has to fit the width. The tier still allows values, but the wide
  // "+10/+10" is left off its own chip while the short "3" beside it stays. The text itself is
  // kept and can still be read back.
  column.set_vertical_layout(true);
  column.setup(std::vector<AbilityData>{ability("ON_PLAY", "BUFF_STATS", 0, "10/10"),
                                        ability("ON_PLAY", "DEAL_DAMAGE", 3)});
  ASSERT_EQ(column.chips().size(), 2u);
  EXPECT_TRUE(column.tier().values);
  EXPECT_EQ(column.chips()[0]->value(), "+10/+10");
  EXPECT_FALSE(column.chips()[0]->shows_value());
  EXPECT_TRUE(column.chips()[1]->shows_value());
  // A glyph of 16 plus 6 makes the column 22 px wide.
  EXPECT_EQ(column.column_width(), 16 + 6);
  // Chips stack from the top, 2 px apart.
  EXPECT_EQ(column.chips()[1]->y(), column.chips()[0]->height() + AbilityIconBar::COLUMN_SEP);
}

TEST_F(AbilityChips, SettersClampAndIgnoreChangesBelowTheirThresholds) {
  AbilityIconBar bar;
  bar.setup(std::vector<AbilityData>{ability("ON_PLAY", "HEAL", 2)});
  bar.set_glyph_size(30);
  // Glyph sizes are held between 16 and 24, so 30 becomes 24 and the 10 below becomes 16.
  EXPECT_EQ(bar.glyph_size(), 24);
  bar.set_glyph_size(10);
  EXPECT_EQ(bar.glyph_size(), 16);
  bar.set_glyph_size(16.4);
  bar.set_available_height(100);
  // The count is read after the set-up calls, so the checks below measure just the later ones.
  const int rebuilds = bar.rebuild_count();
  // A change of 0.4 px is too small to rebuild for, as are the nearly equal glyph size and the
  // unchanged direction. The step to 102 then costs exactly one rebuild.
  bar.set_available_height(100.4);
  bar.set_glyph_size(16.3);
  bar.set_vertical_layout(false);  // already a row
  EXPECT_EQ(bar.rebuild_count(), rebuilds);
  bar.set_available_height(102);
  EXPECT_EQ(bar.rebuild_count(), rebuilds + 1);
}

TEST_F(AbilityChips, LongPressShowsTheRuleLineUnlessThePointerDrifts) {
  // Stands in for the real tooltip and keeps each text, so the test can count how often one was
  // shown.
  struct Tips : TapTooltip {
    std::vector<QString> shown;
    void show_tap_tooltip(const QString& text, QPoint) override { shown.push_back(text); }
  } recorded;
  std::vector<QString>& tips = recorded.shown;
  CardHooksScope scope;
  scope.hooks.tap_tooltip = &recorded;
  AbilityIconBar bar;
  clock.attach_to(&bar);  // the long press times itself on its window's frame clock
  scope.attach_to(&bar);
  bar.setup(std::vector<AbilityData>{ability("ON_DEATH", "DEAL_DAMAGE", 3)});
  AbilityChip* chip = bar.chips().at(0);
  ASSERT_FALSE(chip->tooltip_text().isEmpty());
  EXPECT_EQ(chip->toolTip(), chip->tooltip_text());

  // Starts as true, so the false expected after the first release must really have been written by
  // the event.
  bool accepted = true;
  send_mouse(chip, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  // The pointer drifts from x 5 to x 18, which is enough to cancel the long press. The half second
  // that follows would otherwise show the tooltip, as it does in the second round.
  send_mouse(chip, QEvent::MouseMove, {18, 5}, Qt::LeftButton);  // 13 px
  clock.advance(0.5);
  send_mouse(chip, QEvent::MouseButtonRelease, {18, 5}, Qt::NoButton, &accepted);
  EXPECT_TRUE(tips.empty());
  EXPECT_FALSE(accepted);  // a plain release still reaches the card

  send_mouse(chip, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  // At 0.4 s nothing shows yet; another 0.1 s completes the press, while the button is still down.
  clock.advance(0.4);
  EXPECT_TRUE(tips.empty());
  clock.advance(0.1);
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0], chip->tooltip_text());
  send_mouse(chip, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton, &accepted);
  EXPECT_TRUE(accepted);  // the release that ends the long press opens nothing
  // A status badge explains itself the same way.
  StatusIcon badge;
  // The badge is a separate window, so it needs the clock and the hooks attached on its own.
  clock.attach_to(&badge);
  scope.attach_to(&badge);
  badge.setup("poison", false, true, QString(), "Poison: hurts");
  send_mouse(&badge, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  clock.advance(0.5);
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(tips[1], "Poison: hurts");
  send_mouse(&badge, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton, &accepted);
  EXPECT_TRUE(accepted);
  // The overflow chip has no long press.
  EXPECT_TRUE(AbilityChip(nullptr, {}, 3, nullptr).testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(AbilityChips, InlineChipShowsTriggerArrowAndEffectWithoutInput) {
  const AbilityData a = ability("ON_DEATH", "SUMMON", 1);
  // The chip is made without a parent, so the pointer here owns it and deletes it.
  std::unique_ptr<QWidget> chip(AbilityIconBar::make_inline_chip(&a, 40));
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->objectName(), "InlineAbilityChip");
  EXPECT_TRUE(chip->testAttribute(Qt::WA_TransparentForMouseEvents));
  // The requested 40 is cut to 24, and 4 more makes a height of 28.
  EXPECT_EQ(chip->height(), 24 + 4);  // the glyph side is clamped to 24
  EXPECT_TRUE(chip->toolTip().isEmpty());
}

TEST_F(AbilityChips, CardFaceGrowsAndDropsItsChipColumnWithTheSetting) {
  QWidget host;
  attach_content(&host);  // the display options are read through it
  host.resize(400, 400);
  CardUI* card = new CardUI(&host);
  card->resize(120, 174);
  card->setup(cards.get_card("card_evo_plague_bloom"));
  host.show();
  EXPECT_EQ(card->ability_bar(), nullptr);  // off by default

  // The card is already set up and shown; changing the setting must add the column without another
  // setup call.
  ui_settings.set_card_face_ability_chips(true, false);
  AbilityIconBar* bar = card->ability_bar();
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->vertical());
  EXPECT_EQ(bar->glyph_size(), 18);  // 120 x 0.15
  // Three abilities on a 120 px card: two chips and "+1" fit the column.
  const size_t shown = bar->chips().size();
  // The label reads like "+1", so its first character is dropped before the number is parsed.
  // Without an overflow chip the rest is 0.
  const int rest = bar->overflow_chip() ? bar->overflow_chip()->label().mid(1).toInt() : 0;
  // Chips shown and chips counted must add up to all the card's abilities, so none vanishes
  // unannounced.
  EXPECT_EQ(shown + size_t(rest), card->card_data->abilities.size());
  EXPECT_GE(shown, 2u);
  const QRectF column = bar->geometry();
  EXPECT_EQ(column.left(), card->metrics().margin);
  EXPECT_EQ(column.top(), card->metrics().ability_top);
  // The column must end above the strip the card reserves at its bottom, with one pixel of slack
  // for rounding.
  EXPECT_LE(column.bottom(), card->height() - card->metrics().column_bottom_inset + 1);
  // The chips fit the column, clear of the name band and stat row.
  EXPECT_LE(bar->content_length(), column.height() + 0.5);

  // A larger card takes larger glyphs.
  card->resize(240, 348);
  // 240 x 0.15 would be 36, which the upper limit cuts to 24.
  EXPECT_EQ(bar->glyph_size(), 24);

  // Turning the setting off removes the bar from the card, so the pointer taken above must not be
  // used from here on.
  ui_settings.set_card_face_ability_chips(false, false);
  EXPECT_EQ(card->ability_bar(), nullptr);

  // A lite preview never has one.
  ui_settings.set_card_face_ability_chips(true, false);
  CardUI* lite = new CardUI(&host);
  // Set before setup, so the card already knows it is a lite preview when its face is built.
  lite->preview_lite = true;
  lite->setup(cards.get_card("card_evo_plague_bloom"));
  EXPECT_EQ(lite->ability_bar(), nullptr);
}

TEST_F(AbilityChips, ChipColumnsStayInsideTheirCardsAtEverySize) {
  ui_settings.set_card_face_ability_chips(true, false);
  QWidget host;
  attach_content(&host);  // the display options are read through it
  host.setStyleSheet("background: #15121a;");
  host.resize(1000, 560);
  art->attach_to(&host);
  const std::vector<std::string> ids = {"card_evo_plague_bloom", "card_hum_ballista", "card_und_lich",
                                        "card_elem_storm_lord", "card_evo_chimera"};
  std::vector<CardUI*> shown;
  int x = 10;
  for (const QSize size : {QSize(120, 174), QSize(150, 218), QSize(180, 261)}) {
    for (size_t i = 0; i < 2; ++i) {
      // The three sizes with two cards each need six cards from five ids, so the index wraps and
      // the last card repeats the first id.
      CardPtr data = cards.get_card(ids[(shown.size()) % ids.size()]);
      if (!data) continue;
      CardUI* c = new CardUI(&host);
      c->setup(data);
      c->setGeometry(x, 20 + int(i) * 280, size.width(), size.height());
      shown.push_back(c);
    }
    // Columns start at x = 10, 160 and 340, and x ends at 550. The row of chips to their right is
    // then 1000 - 550 - 10 = 440 px wide.
    x += size.width() + 30;
  }
  AbilityIconBar* row = new AbilityIconBar(&host);
  row->setGeometry(x, 40, 1000 - x - 10, 40);
  row->setup(cards.get_card("card_evo_plague_bloom")->abilities);
  row->set_available_width(row->width());
  host.show();
  // Two frames let work that waits for the frame clock finish before anything is measured or
  // drawn.
  clock.step(2);
  for (CardUI* c : shown) {
    ASSERT_TRUE(c->ability_bar()) << c->card_data->id;
    for (QWidget* chip : c->ability_bar()->findChildren<AbilityChip*>()) {
      // The chip's corner is translated into the card's coordinates, because its own position is
      // relative to the bar.
      const QRect in_card(chip->mapTo(c, QPoint(0, 0)), chip->size());
      EXPECT_TRUE(c->rect().contains(in_card)) << c->card_data->id << " at " << c->width();
      // Lying inside the card is not enough: the chip must also stay clear of the strip reserved
      // at the bottom.
      EXPECT_LE(in_card.bottom(), c->height() - c->metrics().column_bottom_inset + 1) << c->card_data->id;
    }
  }
  EXPECT_FALSE(row->chips().empty());
  // This call also creates the folder that the enlarged picture below is written to, so it has to
  // come first.
  save_shot(host, "ability_chips");
  // Cuts out the top left 520 x 300 and doubles it, so small glyphs can be judged by eye.
  host.grab().toImage().copy(0, 0, 520, 300).scaled(1040, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation)
      .save(QUORVAL_SHOTS_DIR "/card-shots/ability_chips_zoom.png");
}
