/*
 * Checks the rules text that AbilityText composes for cards and single abilities. One fixture
 * loads cards and locale tables and compares whole English and Russian sentences; the other passes
 * no localisation service, so missing texts show up as raw keys such as "ability.effect.HEAL" and
 * reveal which key was chosen. Abilities come either from the fixture cards or from ability(),
 * which builds them through a dictionary. The language is state held by the localisation service:
 * it stays until the next use(), so a test has to choose it before it compares localised text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/data/ability_data.h"
#include "model/data/ability_text.h"
#include "model/data/card_data.h"
#include "model/data/card_database.h"
#include "model/data/i18n_manager.h"

namespace {

const std::string FIXTURE = std::string(QUORVAL_FIXTURES) + "/ability_text";

// Goes through AbilityData::from_dictionary rather than setting fields, so the tests see abilities
// as parsing delivers them. What a caller leaves out becomes value 0, an empty payload and the
// target SELF.
AbilityData ability(const std::string& trigger, const std::string& effect, int value = 0,
                    const std::string& payload = "", const std::string& target = "SELF") {
  Dict d = Dict::object();
  d["trigger"] = trigger;
  d["effect"] = effect;
  d["value"] = value;
  d["string_value"] = payload;
  d["target"] = target;
  return AbilityData::from_dictionary(d);
}

// The fixture cards and locale tables, installed as the game installs them.
class AbilityTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _cards.load_database_from_json(FIXTURE + "/cards.json");
    I18nSetup setup;
    setup.locale_dir = FIXTURE + "/locale";
    setup.story_dir = FIXTURE + "/no_story";
    // The process id in the name keeps test processes that run at the same time from sharing, and
    // deleting, one settings file.
    setup.settings_path =
        (std::filesystem::temp_directory_path() / ("quorval_ability_text_" + std::to_string(::getpid()) + ".cfg"))
            .string();
    setup.system_locale = SystemLocale{"ru", "ru_RU"};
    _i18n = std::make_unique<I18nManager>(setup);
  }
  // std::filesystem::remove only returns false when the file does not exist, so a test that never
  // wrote settings still ends cleanly.
  void TearDown() override { std::filesystem::remove(_i18n->settings_path()); }
  // Each call builds a new AbilityText over the same service and database, so its texts follow the
  // language chosen last.
  AbilityText text() const { return AbilityText(_i18n.get(), &_cards); }
  void use(const std::string& lang) { _i18n->switch_language(lang, false); }
  std::string card_text(const std::string& id) {
    CardPtr card = _cards.get_card(id);
    // The ASSERT macros return without a value and cannot stand in a function that returns a
    // string. After a failure here the null card yields an empty text, and the comparison in the
    // caller fails too instead of crashing.
    EXPECT_TRUE(card) << id;
    return AbilityText(_i18n.get(), &_cards).for_card(card.get());
  }

  CardDatabase _cards;
  std::unique_ptr<I18nManager> _i18n;
};

// Carries no state; it sets apart the tests that build AbilityText(nullptr) and so depend on
// neither the fixture files nor a language.
class AbilityTextFallbackTest : public ::testing::Test {};

// One fixture card with its full expected text in both languages; abilities are separated by a
// line break.
struct CardCase {
  const char* id;
  const char* en;
  const char* ru;
};

}  // namespace

TEST_F(AbilityTextTest, ComposesEveryFixtureCardInBothLanguages) {
  // The expected texts cover keyword lines, filters, limits, conditions and counts together. In
  // card_rt_volley the number 21 takes the singular form in Russian, "21 случайному врагу", while
  // English keeps the plural "21 random enemies".
  const std::vector<CardCase> cases = {
      {"card_rt_archer", "Defender, Ranged.\nBattle start: deal 2 damage to a random enemy.",
       "Защитник, Дальний бой.\nНачало боя: наносит 2 урона случайному врагу."},
      {"card_rt_volley",
       "Battle start: deal 1 damage to each of 21 random enemies (2 times per battle).\n"
       "Strike: deal 5 damage to a random enemy (21 times per battle — shared).",
       "Начало боя: наносит 21 случайному врагу 1 ед. урона (2 раза за бой).\n"
       "Удар: наносит 5 урона случайному врагу (21 раз за бой — общий)."},
      {"card_rt_squire", "Buy phase end: give a random ally +1 HP (only: Humans).",
       "Конец закупки: даёт случайному союзнику +1 к здоровью (только: Люди)."},
      {"card_rt_medic", "Ally damaged (only: Humans): restore 1 health to it (3 times per battle).",
       "Союзник ранен (только: Люди): восстанавливает ему 1 здоровья (3 раза за бой)."},
      {"card_rt_tonic", "Use: restore 3 health to the chosen creature.\nUse: give a random creature of yours +1/+1.",
       "Применение: восстанавливает выбранному существу 3 здоровья.\n"
       "Применение: даёт случайному своему существу +1/+1."},
      // A hand-written text replaces everything and is shown without placeholder filling.
      {"card_rt_scroll", "Read it: something {odd} happens.", "Прочтите: случится что-то {odd}."},
      {"card_rt_necro",
       "Death: summon «Longbow Archer» (until the battle ends).\n"
       "Kill (only: tier 3 or lower): summon a squad of 3 «Eager Squire».\n"
       "Buy phase start: summon a random tier 3 creature.",
       "Гибель: призывает «Лучник» (до конца боя).\n"
       "Убийство (только: уровня не выше 3): призывает отряд «Оруженосец» из 3 существ.\n"
       "Начало закупки: призывает случайное существо 3 уровня."},
      {"card_rt_fuser", "Ally fused: restore 2 health to the fused ally for each shared element.",
       "Слияние союзника: восстанавливает слитому союзнику 2 здоровья за каждую общую стихию."},
      {"card_rt_thorn",
       "Poison, Invisible.\nDamaged: take 1 attack from the attacker.\n"
       "From invisibility — Attack: poison a random enemy for 3 turns.",
       "Яд, Невидимость.\nПолучив урон: отнимает у атакующего 1 атаки.\n"
       "Из невидимости — Атака: отравляет случайного врага на 3 хода."},
      {"card_rt_grafter", "Passive: grafting also gives +1/+1 and mutates 2 times.",
       "Постоянно: прививка также даёт +1/+1 и мутирует 2 раза."},
      {"card_rt_counter", "Battle start: for each other creature of yours give random allies +1/+1.",
       "Начало боя: за каждое другое ваше существо даёт случайным союзникам +1/+1."},
      {"card_rt_blood", "With a streak of 4 — Kill: gain 1 gold for every 3 blood your hero spilled, at most 3 times.",
       "При серии из 4 убийств — Убийство: даёт 1 золотой за каждые 3 ед. пролитой крови, не более 3 раз."},
      // Texts the tables lack show their keys, so the gap is visible on the card.
      {"card_rt_unknown", "Play: ability.effect.HEAL.\nON_MOON: ability.effect.CURSE.",
       "Розыгрыш: ability.effect.HEAL.\nON_MOON: ability.effect.CURSE."},
      {"card_rt_filters",
       "Play: give your creatures +1/+1 (only: your creatures, «Defender», not poisonous, without Swift, except "
       "Longbow Archer, neighbours).",
       "Розыгрыш: даёт вашим существам +1/+1 (только: ваши существа, «Защитник», неядовитые, без «Порыв», "
       "кроме «Лучник», соседи)."},
  };
  for (const CardCase& c : cases) {
    // The switch has to come before each comparison, since the previous round left the service on
    // Russian.
    use("en");
    EXPECT_EQ(card_text(c.id), c.en) << c.id;
    use("ru");
    EXPECT_EQ(card_text(c.id), c.ru) << c.id;
  }
}

TEST_F(AbilityTextTest, RussianPluralFormsFollowTheCountedNumber) {
  // Each column puts the same number into a different phrase, because the noun form depends on the
  // phrase as well as on the number. After "из", 2 and 5 share "убийств", while as damage they
  // differ: "2 урона" but "5 урона" beside "1 урон", and gold has "золотой" against "золотых".
  struct PluralCase {
    int n;
    const char* damage;   // the effect sentence counts its value
    const char* limit;    // the use limit counts n (1 takes the single-use key)
    const char* graft;    // the graft phrase counts the mutations
    const char* streak;   // the condition counts its argument
    const char* per_max;  // the per-count cap counts its maximum
    const char* gold;
  };
  // The numbers stand for the Russian plural classes: 1 the singular, 2 the form for two to four,
  // 5 the form for many. 21 ends in 1 and returns to the singular, so code that merely asks
  // whether n equals 1 fails on "21 урон".
  const std::vector<PluralCase> cases = {
      {1, "наносит 1 урон случайному врагу", "(раз за бой)", "прививка также даёт +1/+1 и мутирует 1 раз",
       "При серии из 1 убийства", "за каждых 1 павших, не более 1 раза", "даёт 1 золотой"},
      {2, "наносит 2 урона случайному врагу", "(2 раза за бой)", "прививка также даёт +1/+1 и мутирует 2 раза",
       "При серии из 2 убийств", "за каждых 1 павших, не более 2 раз", "даёт 2 золотых"},
      {5, "наносит 5 урона случайному врагу", "(5 раз за бой)", "прививка также даёт +1/+1 и мутирует 5 раз",
       "При серии из 5 убийств", "за каждых 1 павших, не более 5 раз", "даёт 5 золотых"},
      {21, "наносит 21 урон случайному врагу", "(21 раз за бой)", "прививка также даёт +1/+1 и мутирует 21 раз",
       "При серии из 21 убийства", "за каждых 1 павших, не более 21 раза", "даёт 21 золотой"},
  };
  use("ru");
  for (const PluralCase& c : cases) {
    const std::string n = std::to_string(c.n);
    AbilityData hit = ability("ON_ATTACK", "DEAL_DAMAGE", c.n, "", "RANDOM_ENEMY");
    EXPECT_EQ(text().body_for(&hit), std::string(c.damage) + ".") << c.n;
    // At n = 1 the phrase has no number at all, "(раз за бой)", whereas 21 keeps it although the
    // noun form is the same.
    EXPECT_EQ(text().limit_text("limit:" + n + ":combat"), c.limit) << c.n;
    // The payload 1/1 supplies the stats and the value supplies the number of mutations, so only
    // the second half of the phrase changes with n.
    AbilityData graft = ability("PASSIVE", "GRAFT_ALLIES", c.n, "1/1");
    EXPECT_EQ(text().body_for(&graft), std::string(c.graft) + ".") << c.n;
    EXPECT_EQ(text().condition_text("streak:" + n), c.streak) << c.n;
    // The argument reads as kind, step, cap. The step stays 1, so "за каждых 1 павших" is the same
    // in all rows and just the cap changes its form.
    EXPECT_EQ(text().per_text("fallen:1:" + n), c.per_max) << c.n;
    AbilityData gold = ability("ON_KILL", "GIVE_GOLD", c.n);
    EXPECT_EQ(text().body_for(&gold), std::string(c.gold) + ".") << c.n;
  }
}

TEST_F(AbilityTextTest, EnglishTwoFormPluralsTakeTheFirstOnlyForOne) {
  use("en");
  // 21 is the telling row: it takes the plural here, although Russian treats it like 1.
  for (const auto& [n, expected] : std::vector<std::pair<int, std::string>>{
           {1, "and mutates once"}, {2, "and mutates 2 times"}, {21, "and mutates 21 times"}}) {
    AbilityData graft = ability("PASSIVE", "GRAFT_ALLIES", n, "1/1");
    EXPECT_EQ(text().body_for(&graft), "grafting also gives +1/+1 " + expected + ".");
  }
  // The random-many target counts its enemies, not the damage.
  AbilityData one = ability("ON_ATTACK", "DEAL_DAMAGE", 4, "1", "RANDOM_ENEMIES");
  EXPECT_EQ(text().body_for(&one), "deal 4 damage to 1 random enemy.");
  // Without a payload the number of enemies is 2, and the damage of 1 must not turn the sentence
  // into the singular.
  AbilityData some = ability("ON_ATTACK", "DEAL_DAMAGE", 1, "", "RANDOM_ENEMIES");
  EXPECT_EQ(text().body_for(&some), "deal 1 damage to each of 2 random enemies.");
}

TEST_F(AbilityTextTest, BodyAndTitleSplitTheLine) {
  use("en");
  CardPtr medic = _cards.get_card("card_rt_medic");
  // Must stop the test on failure, since the next line reads through the pointer. The local
  // CardPtr also keeps the card alive while the reference to its ability is in use.
  ASSERT_TRUE(medic);
  const AbilityData& heal = medic->abilities.at(0);
  EXPECT_EQ(text().trigger_title(&heal), "Ally damaged");
  // The subject filter has no trigger text to ride on here, so it follows the effect.
  EXPECT_EQ(text().body_for(&heal), "restore 1 health to it (3 times per battle) (only: Humans).");

  CardPtr thorn = _cards.get_card("card_rt_thorn");
  ASSERT_TRUE(thorn);
  // The condition stays in front of the body although the trigger word is gone; the full line for
  // this ability reads "From invisibility — Attack: poison a random enemy for 3 turns."
  EXPECT_EQ(text().body_for(&thorn->abilities.at(1)), "From invisibility — poison a random enemy for 3 turns.");

  // The trigger is a lower-case synonym: it is normalised first and then takes the title of
  // ON_PLAY, or the consumable wording when the second argument is true.
  AbilityData spawn = ability("on_spawn", "HEAL", 1);
  EXPECT_EQ(text().trigger_title(&spawn), "Play");
  EXPECT_EQ(text().trigger_title(&spawn, true), "Use");
  // Null abilities and null cards give an empty text in each of these calls, so callers need no
  // check of their own.
  EXPECT_EQ(text().trigger_title(nullptr), "");
  EXPECT_EQ(text().body_for(nullptr), "");
  EXPECT_EQ(text().for_ability(nullptr), "");
  EXPECT_EQ(text().for_card(nullptr), "");
}

TEST_F(AbilityTextTest, ConsumableWordingAppliesOnlyToItemsPlayAbilities) {
  use("en");
  AbilityData self_heal = ability("ON_PLAY", "HEAL", 3);
  AbilityData random_buff = ability("ON_PLAY", "BUFF_STATS", 1, "", "RANDOM_ALLY");
  // The flag marks the ability as belonging to a consumable item. It changes the trigger word and
  // the target together: SELF becomes the chosen creature, since an item has no body of its own to
  // heal.
  EXPECT_EQ(text().for_ability(&self_heal, true), "Use: restore 3 health to the chosen creature.");
  EXPECT_EQ(text().for_ability(&random_buff, true), "Use: give a random creature of yours +1/+1.");
  // On a unit the same abilities keep ON_PLAY, SELF and RANDOM_ALLY.
  EXPECT_EQ(text().for_ability(&self_heal), "Play: ability.effect.HEAL.");
  // Without the flag, and with the same ability object, the ordinary wording returns.
  EXPECT_EQ(text().for_ability(&random_buff), "Play: give a random ally +1/+1.");
}

TEST_F(AbilityTextTest, UnitNamesComeFromTheCatalogueOrStayIds) {
  use("ru");
  EXPECT_EQ(text().unit_name("card_rt_archer"), "Лучник");
  // An unknown id is handed back unchanged, so a text that names a missing card stays readable and
  // shows which id is at fault.
  EXPECT_EQ(text().unit_name("card_not_there"), "card_not_there");
  EXPECT_EQ(text().unit_name(""), "");
  // A card without a localised name falls back to its card_name (here its id).
  EXPECT_EQ(text().unit_name("card_rt_volley"), "card_rt_volley");
}

// ---- without any localisation: the built-in English fallbacks ----

TEST_F(AbilityTextFallbackTest, StatsAreSignedAndPickTheirForm) {
  struct StatCase {
    const char* payload;
    int value;
    const char* stats;
  };
  // A payload of two numbers wins over the value, even "0/0" with value 5. Anything else falls
  // back to the value for both stats: an empty payload with 2 gives "+2/+2", and "2/3/4" with 1
  // gives "+1/+1". A zero half is dropped and the other labelled, so "2/0" reads "+2 ATK"; two
  // zeros read "+0 ATK". Blanks around numbers and signs do not matter.
  const std::vector<StatCase> cases = {
      {"2/0", 0, "+2 ATK"}, {"0/3", 0, "+3 HP"}, {"-1/+2", 0, "-1/+2"}, {"", 2, "+2/+2"},
      {"0/0", 5, "+0 ATK"}, {"2/3/4", 1, "+1/+1"}, {" + 4 / 5 ", 0, "+4/+5"},
  };
  for (const StatCase& c : cases) {
    AbilityData buff = ability("ON_PLAY", "BUFF_STATS", c.value, c.payload);
    EXPECT_EQ(dict_str(AbilityText(nullptr).params_for(buff), "stats"), c.stats) << c.payload;
  }
  EXPECT_EQ(AbilityText(nullptr).stats_text(0, 0), "+0 ATK");
  EXPECT_EQ(AbilityText(nullptr).stats_text(-3, 0), "-3 ATK");
  // Here the value goes to health alone, unlike BUFF_STATS, where a bare 4 would raise both stats.
  AbilityData max_hp = ability("ON_PLAY", "ADD_MAX_HP", 4);
  EXPECT_EQ(dict_str(AbilityText(nullptr).params_for(max_hp), "stats"), "+4 HP");
}

TEST_F(AbilityTextFallbackTest, EffectVariantsChooseTheirKeys) {
  struct VariantCase {
    const char* effect;
    int value;
    const char* payload;
    const char* key;
  };
  // Without tables the body is the chosen key itself, so each row shows which variant a value and
  // payload select. For summons the payload decides first: blank means random, "tier:3" random
  // within a tier, and a card id then looks at the value, where 3 makes a squad and 1 a single
  // creature. Other effects switch on the value alone, as VOLLEY does between 0 and 3. In "2/1:
  // Combat_Defender" the status is recognised despite the blank and the capitals.
  const std::vector<VariantCase> cases = {
      {"SUMMON", 1, "", "SUMMON_RANDOM"},
      {"SPAWN_TOKEN", 1, "  ", "SUMMON_RANDOM"},
      {"TRANSFORM", 0, "", "TRANSFORM_RANDOM"},
      {"TRANSFORM", 0, "card_x", "TRANSFORM"},
      {"SUMMON", 1, "tier:3", "SUMMON_RANDOM_TIER"},
      {"SUMMON", 3, "card_x", "SUMMON_SQUAD"},
      {"SPAWN_TOKEN", 3, "card_x", "SUMMON_SQUAD"},
      {"SUMMON", 1, "card_x", "SUMMON"},
      {"ADD_CREATURES", 0, "", "ADD_CREATURES_PER_VICTIM"},
      {"ADD_CREATURES", 2, "", "ADD_CREATURES"},
      {"MUTATE_ALLIES", 2, "", "MUTATE_ALLIES_SOME"},
      {"MUTATE_ALLIES", 0, "", "MUTATE_ALLIES"},
      {"ABSORB_VICTIM", 2, "", "ABSORB_VICTIM_DROWNED"},
      {"ABSORB_VICTIM", 1, "", "ABSORB_VICTIM"},
      {"VOLLEY", 3, "", "VOLLEY_CAPPED"},
      {"VOLLEY", 0, "", "VOLLEY"},
      {"REFORGE_ALLY", 0, "2/1: Combat_Defender", "REFORGE_ALLY_COMBAT_STATUS"},
      {"REFORGE_ALLY", 0, "2/1:swift", "REFORGE_ALLY_STATUS"},
      {"REFORGE_ALLY", 0, "2/1", "REFORGE_ALLY"},
      {"add_stats", 1, "", "BUFF_STATS"},
      {"GIVE_GOLD", 1, "", "ADD_GOLD"},
  };
  for (const VariantCase& c : cases) {
    AbilityData a = ability("PASSIVE", c.effect, c.value, c.payload);
    // The closing full stop is added by body_for; the key looked up does not contain it.
    EXPECT_EQ(AbilityText(nullptr).body_for(&a), std::string("ability.effect.") + c.key + ".") << c.effect << " " << c.payload;
  }
}

TEST_F(AbilityTextFallbackTest, MissingTextsShowTheKeyTheDesignerMustWrite) {
  EXPECT_EQ(AbilityText(nullptr).effect_text("HEAL", "SELF", Dict::object()), "ability.effect.HEAL");
  Dict status = Dict::object();
  status["status_key"] = "swift";
  // Status effects have one text per target, so the missing key ends in the target as well, unlike
  // the HEAL key above.
  EXPECT_EQ(AbilityText(nullptr).effect_text("APPLY_STATUS", "SELF", status), "ability.effect.APPLY_STATUS.SELF");
  AbilityData unknown = ability("ON_NEW_MOON", "CURSE_FOREVER", 1);
  // Both halves fall back separately: an unknown trigger shows its own name, an unknown effect its
  // text key.
  EXPECT_EQ(AbilityText(nullptr).for_ability(&unknown), "ON_NEW_MOON: ability.effect.CURSE_FOREVER.");
}

TEST_F(AbilityTextFallbackTest, ParametersFollowTheEffect) {
  // The status after the colon loses its "combat_" prefix and is then resolved through its alias,
  // so "long_distance" ends as the keyword "ranged" with the display name "Ranged".
  Dict reforge = AbilityText(nullptr).params_for(ability("PASSIVE", "REFORGE_ALLY", 0, "2/1:combat_long_distance"));
  EXPECT_EQ(dict_str(reforge, "status_key"), "ranged");
  EXPECT_EQ(dict_str(reforge, "status"), "Ranged");
  EXPECT_EQ(dict_str(reforge, "stats"), "+2/+1");

  EXPECT_EQ(dict_int(AbilityText(nullptr).params_for(ability("ON_PLAY", "DEVOUR_ALLY", 1, "")), "times"), 1);
  EXPECT_EQ(dict_int(AbilityText(nullptr).params_for(ability("ON_PLAY", "DEVOUR_ALLY", 1, "3")), "times"), 3);
  // The count is read from the payload, not from the value of 1. Empty or non-numeric text gives
  // 2, a zero is raised to 1, and a plain 5 is taken as it is; "2.5" also ends at 2.
  for (const auto& [payload, count] :
       std::vector<std::pair<std::string, int>>{{"", 2}, {"x", 2}, {"0", 1}, {"5", 5}, {"2.5", 2}}) {
    EXPECT_EQ(dict_int(AbilityText(nullptr).params_for(ability("ON_PLAY", "CHILL", 1, payload)), "count"), count) << payload;
  }
  Dict lose = AbilityText(nullptr).params_for(ability("ON_PLAY", "COMBAT_LOSE_STATUS", 0, "Defender"));
  // A value of 0 does not mean zero recipients: the count becomes 2, whereas the value 4 in the
  // COMBAT_STATUS check further down is kept.
  EXPECT_EQ(dict_int(lose, "count"), 2);
  EXPECT_EQ(dict_str(lose, "status"), "Defender");
  EXPECT_EQ(dict_int(AbilityText(nullptr).params_for(ability("ON_PLAY", "COMBAT_STATUS", 4, "swift")), "count"), 4);

  Dict summon = AbilityText(nullptr).params_for(ability("ON_DEATH", "SUMMON", 1, "card_imp:COMBAT"));
  EXPECT_EQ(dict_str(summon, "unit"), "card_imp");
  // The fight-only suffix has to be removed before the tier is read, otherwise "4:combat" would
  // not be a number.
  EXPECT_EQ(dict_int(AbilityText(nullptr).params_for(ability("ON_DEATH", "SUMMON", 1, "tier:4:combat")), "tier"), 4);
  // The payload names a trigger here and is normalised like one: trimmed, put in upper case and
  // mapped from its synonym to ON_PLAY.
  EXPECT_EQ(dict_str(AbilityText(nullptr).params_for(ability("PASSIVE", "DOUBLE_TRIGGER", 0, " on_spawn ")), "when"), "ON_PLAY");

  Dict plain = AbilityText(nullptr).params_for(ability("ON_PLAY", "HEAL", 7));
  EXPECT_EQ(dict_int(plain, "value"), 7);
  // The number of turns is present even for an effect that gives none, and the value of 7 does not
  // leak into it.
  EXPECT_EQ(dict_int(plain, "turns"), 3);
}

TEST_F(AbilityTextFallbackTest, SummonForTheFightOnlySaysSo) {
  AbilityData summon = ability("ON_DEATH", "SUMMON", 1, "card_imp:combat");
  // The remark about leaving belongs to summons, with a named card or a random one of a tier.
  // TRANSFORM accepts the same suffix in its payload but shows no remark.
  EXPECT_EQ(AbilityText(nullptr).body_for(&summon), "ability.effect.SUMMON (leaves after the combat).");
  AbilityData random = ability("ON_DEATH", "SUMMON", 1, "tier:2:combat");
  EXPECT_EQ(AbilityText(nullptr).body_for(&random), "ability.effect.SUMMON_RANDOM_TIER (leaves after the combat).");
  AbilityData transform = ability("ON_DEATH", "TRANSFORM", 1, "card_imp:combat");
  EXPECT_EQ(AbilityText(nullptr).body_for(&transform), "ability.effect.TRANSFORM.");
}

TEST_F(AbilityTextFallbackTest, QualifiersKeepTheirPlaces) {
  // Limit after the per-count, before the filter; no condition prefix for a limit.
  Dict d = Dict::object();
  // One dictionary is changed step by step and parsed again for each sentence, so keys that are
  // not overwritten or erased carry over into the next check.
  d["trigger"] = "ON_PLAY";
  d["effect"] = "BUFF_STATS";
  d["value"] = 1;
  d["target"] = "ALL_ALLIES";
  d["per"] = "ally";
  d["condition"] = "limit:1:round";
  d["filter"] = "enemy";
  d["recipient_filter"] = "adjacent";
  AbilityData a = AbilityData::from_dictionary(d);
  EXPECT_EQ(AbilityText(nullptr).for_ability(&a),
            "ON_PLAY: ability.effect.BUFF_STATS for each other creature of yours limit:1:round (only: enemy "
            "creatures) (only: next to it).");
  // Under a subject trigger the filter qualifies the trigger.
  d["trigger"] = "ON_ALLY_DAMAGED";
  // The same slot now holds a real condition, which moves to the very front with a dash, where the
  // limit had followed the effect. Lacking a table text it shows as written, "streak:3".
  d["condition"] = "streak:3";
  AbilityData subject = AbilityData::from_dictionary(d);
  EXPECT_EQ(AbilityText(nullptr).for_ability(&subject),
            "streak:3 — ON_ALLY_DAMAGED (only: enemy creatures): ability.effect.BUFF_STATS for each other creature "
            "of yours (only: next to it).");
  // A random-many target puts the per-count in front of the sentence.
  d["trigger"] = "ON_PLAY";
  d["target"] = "RANDOM_ALLIES";
  // The qualifiers must go, or they would appear in the last sentence too and hide that only the
  // place of the per-count has changed.
  d.erase("condition");
  d.erase("filter");
  d.erase("recipient_filter");
  AbilityData many = AbilityData::from_dictionary(d);
  EXPECT_EQ(AbilityText(nullptr).for_ability(&many), "ON_PLAY: for each other creature of yours ability.effect.BUFF_STATS.");
}

TEST_F(AbilityTextFallbackTest, KeywordsFollowTheirOrderOnce) {
  CardData card;
  card.id = "card_kw";
  // Seven tags give four keywords: "long_distance" and "ranged" are the same one and count once,
  // "clief" and "lifesteal" are read as cleave and vampirism, and "token" and "poisoned" add
  // nothing. The result keeps the keyword order, not the order of the tags.
  card.tags = {"long_distance", "token", "Defender", "lifesteal", "poisoned", "ranged", "clief"};
  EXPECT_EQ(AbilityText::keywords_of(&card), (std::vector<std::string>{"defender", "ranged", "cleave", "vampirism"}));
  EXPECT_EQ(AbilityText(nullptr).for_card(&card), "Defender, Ranged, Cleave, Vampirism.");
  CardData bare;
  bare.tags = {"token"};
  // With no keyword to show, the line is left out altogether instead of leaving a lone full stop.
  EXPECT_EQ(AbilityText(nullptr).for_card(&bare), "");
  EXPECT_TRUE(AbilityText::keywords_of(nullptr).empty());
}

TEST_F(AbilityTextFallbackTest, KeysAreNormalisedThroughTheirAliases) {
  // Keys are trimmed and put in upper case before the synonym lookup; one without a synonym, such
  // as "on_kill", just comes back in upper case.
  EXPECT_EQ(AbilityText::trigger_key(" on_combat_start "), "ON_BATTLE_START");
  EXPECT_EQ(AbilityText::trigger_key("ON_STORE_END"), "ON_BUY_PHASE_END");
  EXPECT_EQ(AbilityText::trigger_key("on_kill"), "ON_KILL");
  EXPECT_EQ(AbilityText::effect_key("modify_stat"), "BUFF_STATS");
  EXPECT_EQ(AbilityText::effect_key("SPAWN_TOKEN"), "SUMMON");
  // An empty target is read as SELF, the same target ability() uses by default.
  EXPECT_EQ(AbilityText::target_key(""), "SELF");
  EXPECT_EQ(AbilityText::target_key(" player"), "HERO");
  EXPECT_EQ(AbilityText::target_key("friendly_board"), "ALL_ALLIES");
  EXPECT_EQ(AbilityText::target_key("all"), "ALL_UNITS");
}

TEST_F(AbilityTextTest, QualifiersUseTheTablesAndCardNames) {
  use("en");
  // The comma joins two parts of a filter that both describe the living ally, so they end up in
  // one phrase and not in two conditions.
  EXPECT_EQ(text().condition_text("ally_alive:tag:defender,ally"), "While «Defender», your creatures live");
  EXPECT_EQ(text().condition_text("cards:card_rt_archer+ +card_rt_squire"),
            "With Longbow Archer, Eager Squire on the board");
  // Three parts shape this text: the 1 selects the wording without a number, "round" the period,
  // and "group" adds the remark that the limit is shared.
  EXPECT_EQ(text().limit_text("limit:1:round:group"), "(once per round — shared)");
  EXPECT_EQ(text().per_text("gold:5:2"), "for every 5 gold, at most 2 times");
  // The exclamation mark negates a single part: it turns "poison" into "not poisonous" and leaves
  // the tier bound after the comma untouched.
  EXPECT_EQ(text().filter_text("!tag:poison,max_tier:2"), "(only: not poisonous, tier 2 or lower)");
  use("ru");
  EXPECT_EQ(text().condition_text("cards:card_rt_archer"), "Если на поле: Лучник");
  // After "не более" the noun follows the cap, not the step of 5: 21 takes the singular "раза",
  // while 4 takes "раз". Without a third part, as in "gold:3", the cap phrase disappears.
  EXPECT_EQ(text().per_text("gold:5:21"), "за каждые 5 золота, не более 21 раза");
  EXPECT_EQ(text().per_text("gold:5:4"), "за каждые 5 золота, не более 4 раз");
  EXPECT_EQ(text().per_text("gold:3"), "за каждые 3 золота");
  EXPECT_EQ(text().filter_text("faction:humans,faction:undeads"), "(только: Люди, Нежить)");
}
