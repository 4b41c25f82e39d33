// The recipe and sound tables of the code-built effects.
#include "screens/vfx/vfx_recipe.h"

namespace {

using L = RecipeLayer;
using Layers = std::vector<RecipeLayer>;

// Components are fractions from 0 to 1, not bytes, and the alpha is opaque unless a fourth value
// is given.
QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
// Scales the colour's own alpha instead of replacing it: factor 0.5 on an alpha of 0.8 gives 0.4.
// It works on a copy, so the shared palette colours stay as they are and can be reused at other
// strengths.
QColor a(const QColor& c, double factor) {
  QColor out = c;
  out.setAlphaF(float(c.alphaF() * factor));
  return out;
}
// Keeps the rows below short. The two numbers after the colour are the start and end size, so from
// > to makes a layer that shrinks, and equal values keep its size.
L S(const std::string& tex, const QColor& c, double from, double to, double dur) { return L::sprite(tex, c, from, to, dur); }
// The integer is the number of pieces in the burst and the last argument their life; the rest is
// chained on by the rows.
L B(const std::string& tex, const QColor& c, int n, double life) { return L::burst(tex, c, n, life); }

// The shared bolt: a spinning head with glow and core and a trail, then on
// arrival a star, the impact image and sparks.
Layers bolt(const std::string& head, const QColor& c, const QColor& core, const std::string& impact, double s = 1.0,
            Layers extra = {}) {
  // The factor s reaches only the three head sprites: with s = 1.08 they measure 47.52, 64.8 and
  // 28.08. The trail and everything on arrival keep their fixed sizes, so a bigger bolt does not
  // hit bigger.
  Layers out = {
      S(head, c, 44 * s, 44 * s, 0.3).hold().spin(480).in(0),
      S("light_01", a(c, 0.85), 60 * s, 60 * s, 0.3).hold().in(0),
      S("star_04", core, 26 * s, 26 * s, 0.3).hold().in(0),
      B("circle_05", c, 26, 0.32).v(0, 30).size(6, 15).trail(),
      S("star_09", core, 30, 130, 0.22).arrival(),
      S(impact, a(c, 0.8), 30, 140, 0.35).rot_random().arrival(),
      B("star_04", c, 14, 0.4).v(100, 240).size(8, 18).drag(220).arrival(),
  };
  // Extras follow the seven base layers, and each one is marked as an arrival layer here. Callers
  // therefore leave .arrival() off, and a layer meant for the flight cannot be passed this way.
  for (L& l : extra) out.push_back(l.arrival());
  return out;
}

}  // namespace

// Built once, on the first call, and shared from then on. The reference stays valid until the
// program's statics are destroyed, so callers need no copy.
const std::map<std::string, std::vector<RecipeLayer>>& VFXRecipe::table() {
  // The lambda runs as the initialiser of the static, so the map can be filled by statements and
  // is still const afterwards. Since rows are assigned by key, a second row with the same name
  // would silently replace the first.
  static const std::map<std::string, Layers> recipes = [] {
    const QColor W = WHITE;
    std::map<std::string, Layers> t;
    t["hit_slash"] = {
        S("slash_0N", W, 70, 120, 0.22).rot_random().in(0.02),
        S("light_01", a(WARM, 0.7), 30, 90, 0.18),
        B("star_04", WARM, 12, 0.35).v(90, 220).size(10, 22).drag(160),
        B("spark_01", W, 3, 0.2).v(10, 30).size(40, 70).spin(180),
    };
    // Smoke bursts carry .mix() throughout this table, here as in the later rows. Smoke used as
    // the impact image of a bolt does not, because bolt() builds that sprite itself.
    t["hit_heavy"] = {
        S("star_09", W, 40, 150, 0.2),
        S("circle_02", a(WARM, 0.7), 30, 170, 0.35).in(0),
        S("scorch_01", a(EMBER, 0.8), 60, 110, 0.3).rot_random(),
        B("dirt_01", rgb(0.55, 0.45, 0.35), 10, 0.6).v(120, 260).size(14, 30).g(520).mix().spin(360),
        B("star_04", EMBER, 18, 0.5).v(140, 320).size(10, 24).drag(200),
        B("smoke_04", a(SHADOW, 0.55), 5, 0.75).v(20, 60).size(60, 110).mix().spin(40).r(18),
    };
    // Has a flight part and an arrival part like the bolts, but is written out in full: the first
    // two layers belong to the flight, the two marked .arrival() to the hit. A change to bolt()
    // does not reach it.
    t["projectile_arrow"] = {
        S("trace_06", WARM, 70, 70, 0.3).rot_travel().in(0).hold().squash(0.35),
        B("star_04", WARM, 16, 0.25).v(0, 20).size(8, 16).trail(),
        S("star_06", W, 30, 80, 0.18).arrival(),
        B("star_04", WARM, 10, 0.3).v(80, 200).size(8, 18).drag(200).arrival(),
    };
    t["cleave_arc"] = {
        S("twirl_01", a(WARM, 0.8), 90, 160, 0.3).rot_random().spin(-420),
        S("slash_04", W, 110, 170, 0.24).in(0.02),
        B("star_04", EMBER, 20, 0.45).v(120, 300).size(10, 20).drag(220).right().spread(70),
    };
    t["poison_splash"] = {
        B("smoke_04", a(POISON, 0.6), 6, 0.8).v(20, 70).size(50, 95).mix().spin(50).r(14).g(-40),
        B("circle_05", POISON, 14, 0.6).v(60, 170).size(6, 14).g(380).up().spread(70),
        B("circle_02", a(POISON, 0.8), 6, 0.8).v(10, 40).size(8, 16).g(-90).r(22),
        S("light_01", a(POISON, 0.5), 40, 120, 0.35),
    };
    // Another travelling recipe that does not use bolt(). It has no core, star or impact image; a
    // light and a burst of 12 make up its whole arrival.
    t["vampire_drain"] = {
        S("magic_05", BLOOD, 40, 40, 0.3).hold().spin(360).in(0),
        B("circle_05", BLOOD, 22, 0.3).v(0, 25).size(6, 14).trail(),
        S("light_01", a(BLOOD, 0.8), 30, 110, 0.3).arrival(),
        B("star_04", BLOOD, 12, 0.45).v(20, 70).size(8, 16).g(-120).r(20).arrival(),
    };
    // The last star starts 0.08 late and runs for 0.3, so it is over at 0.38, still within the
    // 0.45 of the light beneath it.
    t["heal_glow"] = {
        S("light_01", a(HEAL, 0.65), 50, 140, 0.45),
        B("star_04", HEAL, 14, 0.8).v(20, 60).size(10, 22).g(-140).r(34).spread(30).up(),
        B("circle_05", rgb(0.85, 1.0, 0.8), 10, 0.7).v(10, 40).size(5, 10).g(-110).r(40),
        S("star_07", a(W, 0.8), 20, 60, 0.3).delay(0.08),
    };
    t["buff_up"] = {
        S("trace_06", GOLD, 90, 150, 0.45).squash(0.5).at(0, -20).rise(40),
        S("circle_02", a(GOLD, 0.45), 40, 150, 0.4),
        B("star_04", GOLD, 16, 0.75).v(40, 110).size(10, 22).g(-120).r(30).up().spread(25),
        B("star_07", W, 4, 0.5).v(10, 40).size(18, 30).g(-60).r(30).spin(90),
    };
    // Mirrors buff_up: the ring closes from 130 to 40 where that one opens from 40 to 150. The
    // smoke colour has its alpha of 0.65 written in directly, so it needs no a().
    t["debuff_down"] = {
        B("smoke_04", rgb(0.35, 0.15, 0.45, 0.65), 6, 0.8).v(20, 60).size(50, 90).mix().g(70).spin(40).r(20),
        B("trace_07", VIOLET, 8, 0.5).v(120, 200).size(26, 40).down().spread(12).r(26).align(),
        S("circle_02", a(VIOLET, 0.6), 130, 40, 0.4),
    };
    t["carapace_break"] = {
        S("star_09", ICE, 40, 120, 0.18),
        S("circle_02", a(ICE, 0.6), 50, 170, 0.32),
        B("shard", ICE, 14, 0.6).v(140, 300).size(10, 22).g(420).spin(540).mix(),
        B("star_04", W, 10, 0.35).v(100, 240).size(8, 16).drag(220),
    };
    // The light is over at 0.3 while the smoke lives for 0.88, so the longest layer, not the
    // first, decides how long the effect lasts.
    t["death_burst"] = {
        S("light_01", a(EMBER, 0.8), 40, 160, 0.3),
        B("smoke_07", a(SHADOW, 0.8), 8, 0.88).v(30, 90).size(70, 130).mix().spin(50).r(26).g(-50),
        B("star_04", EMBER, 26, 0.85).v(60, 200).size(8, 18).g(-160).r(30).drag(60),
        B("flame_05", a(EMBER, 0.8), 5, 0.4).v(20, 60).size(40, 70).g(-220).r(26),
    };
    // The light shrinks from 140 to 40 while the disc grows from 60 to 150. The white star waits
    // for 0.3 and ends at 0.55, which places the flash inside the disc's 0.65.
    t["summon_portal"] = {
        S("magic_02", VIOLET, 60, 150, 0.65).spin(220),
        S("light_03", a(VIOLET, 0.8), 140, 40, 0.5),
        S("star_09", W, 20, 110, 0.25).delay(0.3),
        B("star_04", VIOLET, 22, 0.75).v(20, 60).size(8, 18).g(-130).r(46),
    };
    // Close to what bolt() makes, but without the core star and with a full-strength ring from 20
    // to 130 as its impact. Adjust it by hand when the shared bolt changes and the two should
    // still match.
    t["spell_bolt"] = {
        S("star_08", VIOLET, 46, 46, 0.3).hold().spin(540).in(0),
        S("light_01", a(VIOLET, 0.8), 50, 50, 0.3).hold().in(0),
        B("circle_05", VIOLET, 24, 0.3).v(0, 30).size(6, 14).trail(),
        S("star_09", W, 30, 120, 0.22).arrival(),
        S("circle_02", VIOLET, 20, 130, 0.3).arrival(),
        B("star_04", VIOLET, 14, 0.4).v(100, 240).size(8, 18).drag(220).arrival(),
    };
    t["spell_aura"] = {
        S("magic_01", GOLD, 70, 130, 0.6).spin(140),
        S("light_01", a(GOLD, 0.5), 50, 130, 0.45),
        B("star_04", GOLD, 14, 0.7).v(10, 50).size(8, 18).g(-120).r(40),
    };
    t["gold_coins"] = {
        B("coin", GOLD, 12, 0.75).v(120, 240).size(12, 18).g(520).up().spread(55).spin(360).mix(),
        B("star_07", W, 6, 0.5).v(20, 80).size(14, 26).r(16).spin(120),
        S("light_01", a(GOLD, 0.6), 30, 100, 0.3),
    };
    // The second ring is the fainter one and starts 0.12 later. It ends at 0.67, after the first
    // has gone at 0.5, and so reads as a following ripple.
    t["drown_splash"] = {
        S("circle_02", WATER, 30, 150, 0.5),
        S("circle_02", a(WATER, 0.4), 20, 110, 0.55).delay(0.12),
        B("circle_05", WATER, 16, 0.6).v(120, 230).size(6, 12).g(520).up().spread(40),
        B("circle_02", rgb(0.7, 0.9, 1.0, 0.85), 12, 0.85).v(10, 40).size(8, 18).g(-120).r(34),
    };
    // Counterpart of stealth_reveal: the twirl closes from 140 to 60 here and opens from 40 to 160
    // there, with the spin reversed.
    t["stealth_veil"] = {
        B("smoke_04", a(TEAL, 0.45), 7, 0.85).v(20, 60).size(60, 110).mix().spin(90).r(34),
        S("twirl_02", a(TEAL, 0.7), 140, 60, 0.55).spin(300),
        B("star_04", a(W, 0.8), 10, 0.6).v(10, 40).size(6, 12).r(44),
    };
    t["stealth_reveal"] = {
        S("twirl_03", TEAL, 40, 160, 0.35).spin(-360),
        S("star_06", W, 20, 90, 0.2),
        B("smoke_04", a(TEAL, 0.4), 5, 0.6).v(60, 140).size(40, 80).mix().drag(120),
    };
    // The light contracts from 150 to 90 while the white figure, starting 0.05 later, grows from
    // 30 to 110, so the two sizes cross.
    t["shield_up"] = {
        S("light_03", ICE, 150, 90, 0.45),
        S("magic_04", W, 30, 110, 0.3).delay(0.05),
        B("star_04", ICE, 12, 0.6).v(20, 60).size(8, 16).r(50).g(-50),
    };
    t["level_up"] = {
        S("trace_06", GOLD, 120, 220, 0.55).squash(0.6).rise(60),
        S("circle_02", a(GOLD, 0.6), 40, 220, 0.5),
        S("star_09", W, 40, 160, 0.3),
        B("star_07", GOLD, 14, 0.85).v(80, 220).size(14, 30).drag(120).spin(180).g(-40),
        B("star_04", W, 20, 0.8).v(40, 120).size(6, 14).g(-150).r(50),
    };
    t["card_land"] = {
        B("smoke_01", rgb(0.8, 0.72, 0.6, 0.6), 8, 0.6).v(70, 150).size(30, 60).mix().right().spread(180).drag(200).r(30).at(0, 50),
        S("light_01", a(WARM, 0.35), 60, 150, 0.3),
    };
    // No layer is delayed, so star, ring and sparks start together and go out in turn at 0.28, 0.4
    // and about 0.55.
    t["merge_flash"] = {
        S("star_09", GOLD, 40, 170, 0.28),
        S("circle_02", GOLD, 40, 180, 0.4),
        B("star_04", GOLD, 18, 0.55).v(80, 200).size(8, 18).drag(160),
    };
    t["frost"] = {
        S("light_02", a(ICE, 0.7), 60, 160, 0.5),
        B("star_06", ICE, 12, 0.7).v(10, 50).size(12, 26).r(50).spin(60),
        B("circle_05", rgb(0.9, 0.97, 1.0), 16, 0.8).v(10, 40).size(4, 9).g(60).r(60),
    };
    // One extra on top of the seven shared layers, eight in all. The extra flames appear on
    // arrival although the row does not say so, because bolt() marks them.
    t["fire_bolt"] = bolt("flame_05", EMBER, rgb(1.0, 0.75, 0.3), "scorch_01", 1.0,
                          {B("flame_05", a(EMBER, 0.8), 6, 0.35).v(40, 120).size(26, 46).g(-260).r(10)});
    t["water_bolt"] = bolt("circle_05", WATER, rgb(0.75, 0.92, 1.0), "circle_02", 1.0,
                           {B("circle_05", WATER, 14, 0.5).v(120, 220).size(5, 11).g(480).up().spread(60)});
    // Written out in full, since its head is a streak turned along the travel, which bolt() cannot
    // give. Four layers fly and four belong to the arrival.
    t["lightning_bolt"] = {
        S("trace_06", rgb(0.4, 0.82, 1.0), 88, 88, 0.3).hold().rot_travel().squash(0.3).in(0),
        S("star_08", W, 40, 40, 0.3).hold().spin(960).in(0),
        S("light_01", rgb(0.35, 0.7, 1.0, 0.9), 70, 70, 0.3).hold().in(0),
        B("spark_01", rgb(0.65, 0.9, 1.0), 20, 0.28).v(20, 90).size(12, 30).trail().spin(420),
        S("twirl_03", rgb(0.5, 0.85, 1.0), 30, 155, 0.28).spin(720).arrival(),
        S("slash_02", W, 45, 135, 0.18).rot_random().arrival(),
        S("star_09", W, 25, 95, 0.18).arrival(),
        B("spark_01", W, 24, 0.38).v(130, 300).size(16, 34).drag(180).spin(540).arrival(),
    };
    // The scale of 1.08 enlarges the head only. Both extras, the sprite as well as the shards, are
    // turned into arrival layers by bolt().
    t["frost_bolt"] = bolt("shard", ICE, W, "light_02", 1.08,
                           {S("magic_04", ICE, 40, 145, 0.42).spin(-240),
                            B("shard", ICE, 16, 0.58).v(100, 260).size(9, 21).g(360).spin(640).mix()});
    // Here s is 1.1, so the head is drawn at 48.4 with a glow of 66 and a core of 28.6.
    t["radiant_bolt"] = bolt("star_07", GOLD, W, "magic_04", 1.1,
                             {S("light_03", rgb(1.0, 0.92, 0.65), 35, 165, 0.4),
                              B("star_07", rgb(1.0, 0.9, 0.5), 18, 0.62).v(45, 140).size(12, 28).g(-100).r(22).spin(160)});
    t["nature_bolt"] = bolt("circle_05", rgb(0.45, 0.95, 0.45), rgb(0.9, 1.0, 0.65), "twirl_02", 1.0,
                            {S("magic_01", rgb(0.55, 1.0, 0.55), 45, 150, 0.48).spin(300),
                             B("star_04", rgb(0.65, 1.0, 0.45), 18, 0.65).v(35, 120).size(9, 20).g(-130).r(30)});
    // Seven flying layers and six for the arrival. Three heads of 54, 40 and 30 are stacked with
    // the largest listed first, the middle one spinning against the others, and two trails of 14
    // replace the shared single trail of 26.
    t["prismatic_bolt"] = {
        S("magic_02", VIOLET, 54, 54, 0.3).hold().spin(540).in(0),
        S("star_08", WATER, 40, 40, 0.3).hold().spin(-720).in(0),
        S("star_07", GOLD, 30, 30, 0.3).hold().spin(480).in(0),
        S("star_04", W, 24, 24, 0.3).hold().in(0),
        S("light_01", rgb(0.8, 0.65, 1.0, 0.85), 72, 72, 0.3).hold().in(0),
        B("circle_05", VIOLET, 14, 0.32).v(0, 35).size(6, 14).trail(),
        B("star_04", WATER, 14, 0.32).v(0, 35).size(6, 14).trail(),
        S("magic_02", GOLD, 35, 145, 0.4).spin(480).arrival(),
        S("twirl_03", VIOLET, 45, 165, 0.36).spin(-540).arrival(),
        S("circle_02", WATER, 25, 150, 0.42).arrival(),
        S("star_09", W, 35, 125, 0.2).arrival(),
        B("star_04", GOLD, 16, 0.48).v(90, 220).size(8, 18).drag(160).arrival(),
        B("star_04", WATER, 16, 0.48).v(90, 220).size(8, 18).drag(160).arrival(),
    };
    t["poison_bolt"] = bolt("circle_05", POISON, rgb(0.8, 1.0, 0.5), "smoke_04", 1.0,
                            {B("smoke_04", a(POISON, 0.55), 5, 0.6).v(20, 60).size(40, 80).mix().spin(50),
                             B("circle_05", POISON, 10, 0.5).v(80, 160).size(5, 10).g(360)});
    // The largest head scale in the table, 1.12, gives a head of 49.28. The impact smoke is tinted
    // violet by bolt(), while the extra smoke uses the shadow colour.
    t["shadow_bolt"] = bolt("magic_05", VIOLET, rgb(0.9, 0.82, 1.0), "smoke_07", 1.12,
                            {B("smoke_07", a(SHADOW, 0.7), 5, 0.6).v(20, 60).size(50, 90).mix().spin(60)});
    // No scale or extras, so this is the plain seven-layer bolt. It differs from buff_bolt only in
    // its colour.
    t["heal_bolt"] = bolt("star_04", HEAL, W, "light_01");
    t["buff_bolt"] = bolt("star_04", GOLD, W, "light_01");
    t["gold_bolt"] = bolt("circle_05", GOLD, W, "star_04");
    // Two twirls of different size and colour turn against each other. Both end at 0.5, and the
    // bursts outlast them slightly.
    t["mutate_swirl"] = {
        S("twirl_02", rgb(0.55, 0.95, 0.4, 0.85), 50, 150, 0.5).spin(420),
        S("twirl_03", rgb(0.75, 0.45, 1.0, 0.75), 40, 130, 0.5).spin(-360).rot_random(),
        B("circle_05", rgb(0.6, 1.0, 0.45), 16, 0.6).v(40, 120).size(5, 11).drag(90).r(24),
        B("star_04", rgb(0.8, 0.55, 1.0), 10, 0.55).v(20, 70).size(8, 16).g(-80).r(30),
    };
    t["blood_splash"] = {
        S("light_01", a(BLOOD, 0.75), 40, 150, 0.35),
        B("circle_05", BLOOD, 18, 0.6).v(110, 240).size(6, 13).g(520).up().spread(70),
        B("smoke_04", rgb(0.35, 0.02, 0.04, 0.6), 4, 0.7).v(20, 60).size(50, 90).mix().spin(40).r(16),
    };
    t["reroll_swirl"] = {
        S("twirl_01", a(WARM, 0.8), 60, 140, 0.35).spin(540),
        B("star_04", WARM, 10, 0.45).v(40, 120).size(8, 16).drag(120).r(20),
    };
    // Light and figure move in opposite directions, one growing from 60 to 170, the other
    // shrinking from 90 to 50, while 40 pieces in three bursts carry the rest.
    t["necrarch_blobs"] = {
        S("light_01", a(VIOLET, 0.7), 60, 170, 0.4),
        S("magic_05", rgb(0.45, 0.25, 0.65, 0.9), 90, 50, 0.5).spin(300),
        B("smoke_07", a(SHADOW, 0.6), 6, 0.7).v(30, 80).size(50, 95).mix().spin(60).r(24).g(-60),
        B("circle_05", VIOLET, 22, 0.8).v(70, 190).size(7, 16).drag(90).r(12).g(-40),
        B("star_04", rgb(0.85, 0.7, 1.0), 12, 0.6).v(40, 140).size(6, 12).drag(120).r(20),
    };
    return t;
  }();
  return recipes;
}

// Keys match the recipe names, but not every recipe has a row: hit_slash, death_burst and
// spell_aura are absent, for instance. A lookup has to allow for a missing key.
const std::map<std::string, VFXRecipe::Sounds>& VFXRecipe::sounds() {
  // Each row holds two lists of files. The second is filled only for recipes with arrival layers,
  // though vampire_drain has such layers and leaves it empty. Unlike the assignments in table(), a
  // repeated key in this initialiser would keep the first row and drop the later one.
  static const std::map<std::string, Sounds> table = {
      {"hit_heavy", {{"impactPunch_heavy_000.ogg", "impactPunch_heavy_002.ogg"}, {}}},
      {"cleave_arc", {{"drawKnife1.ogg", "drawKnife2.ogg"}, {}}},
      {"projectile_arrow", {{"arrow.wav"}, {"impactWood_light_001.ogg"}}},
      {"spell_bolt", {{"magic.wav"}, {"impactSoft_heavy_001.ogg"}}},
      {"shadow_bolt", {{"shadow.wav"}, {"impactSoft_heavy_001.ogg"}}},
      {"fire_bolt", {{"fire.wav"}, {"impactSoft_heavy_001.ogg"}}},
      {"water_bolt", {{"whoosh.wav"}, {"splash.wav"}}},
      {"poison_bolt", {{"whoosh.wav"}, {"bubbles.wav"}}},
      {"lightning_bolt", {{"magic.wav"}, {"impactGlass_light_002.ogg"}}},
      {"frost_bolt", {{"whoosh.wav"}, {"impactGlass_heavy_001.ogg"}}},
      {"radiant_bolt", {{"magic.wav"}, {"impactBell_heavy_001.ogg"}}},
      {"nature_bolt", {{"whoosh.wav"}, {"rise.wav"}}},
      {"prismatic_bolt", {{"magic.wav"}, {"chime.wav"}}},
      {"heal_bolt", {{"magic.wav"}, {"chime.wav"}}},
      {"buff_bolt", {{"magic.wav"}, {"rise.wav"}}},
      {"gold_bolt", {{"handleCoins.ogg"}, {"handleCoins2.ogg"}}},
      {"poison_splash", {{"bubbles.wav"}, {}}},
      {"drown_splash", {{"splash.wav"}, {}}},
      {"heal_glow", {{"chime.wav"}, {}}},
      {"buff_up", {{"rise.wav"}, {}}},
      {"carapace_break", {{"impactGlass_heavy_001.ogg"}, {}}},
      {"shield_up", {{"impactMetal_light_001.ogg"}, {}}},
      {"summon_portal", {{"summon.wav"}, {}}},
      {"gold_coins", {{"handleCoins.ogg", "handleCoins2.ogg"}, {}}},
      {"level_up", {{"impactBell_heavy_001.ogg"}, {}}},
      {"card_land", {{"cloth1.ogg", "bookPlace1.ogg"}, {}}},
      {"merge_flash", {{"impactMetal_medium_002.ogg"}, {}}},
      {"frost", {{"impactGlass_light_002.ogg"}, {}}},
      {"reroll_swirl", {{"bookFlip1.ogg", "bookFlip2.ogg"}, {}}},
      {"stealth_reveal", {{"drawKnife1.ogg"}, {}}},
      {"blood_splash", {{"impactSoft_medium_002.ogg"}, {}}},
      {"mutate_swirl", {{"bubbles.wav"}, {}}},
      {"vampire_drain", {{"gulp.wav"}, {}}},
      {"debuff_down", {{"shadow.wav"}, {}}},
  };
  return table;
}
