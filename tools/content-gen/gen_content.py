#!/usr/bin/env python3
"""Writes the starter content pack (cards, heroes, factions, player names and the
ru/en locale tables) from the data modules beside this script, after checking
the pack against the ability vocabulary and the shop and fusion rules.

    python3 tools/content-gen/gen_content.py [--check] [CONTENT_ROOT]

The JSON it writes is what ships; run it again after editing the data modules.
With --check it writes nothing and fails, naming each file, when the committed
pack differs from what the data modules give.
Locale keys outside the families it owns (ability., card., faction., hero.,
skill., keyword., ui.combat.reject.) are kept as they are in the existing
tables. Every rule-text key a card ability reads (its trigger title, effect
sentence and qualifier phrases) must have a text in both languages.
"""
import json
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import ability_keys  # noqa: E402
from ability_texts import all_texts as ability_texts  # noqa: E402
from cards_data import ALL_CARDS  # noqa: E402
from heroes_data import HEROES  # noqa: E402
from texts_data import CAMPAIGN_SKILL_TEXTS, FACTIONS, KEYWORDS, NAMES, REJECTS  # noqa: E402

TRIGGERS = """ON_PLAY ON_SPAWN ON_DEATH ON_ANY_DEATH ON_KILL ON_TAKE_DAMAGE ON_ATTACK ON_STRIKE_END ON_TURN_START
ON_BATTLE_START ON_COMBAT_START ON_COMBAT_PHASE_END ON_STORE_START ON_BUY_PHASE_START ON_BUY_START ON_BUY_PHASE_END
ON_PHASE_END ON_STORE_END ON_STRIKE ON_FRIENDLY_STRIKE ON_CLEAVE_OR_FRIENDLY_STRIKE PASSIVE ON_KILL_CREATURE
ON_DEATH_CREATURE ON_ANY_DEATH_CREATURE ON_HERO_DAMAGED ON_HERO_HEALED ON_ALLY_KILL ON_ALLY_SUMMONED ON_ALLY_MUTATED
ON_ALLY_FUSED ON_CARAPACE_BROKEN ON_FRIENDLY_HIT ON_ALLY_FRIENDLY_HIT ON_ALLY_ENTERED ON_ALLY_DAMAGED
ON_ALLY_CARAPACE_BROKEN ON_STEALTH_ATTACK ON_ALLY_STEALTH_ATTACK ON_SURVIVE_DAMAGE ON_ENEMY_POISON_DAMAGE""".split()
EFFECTS = """DEAL_DAMAGE CHILL HEAL BUFF_STATS ADD_STATS ADD_STATS_TO_ALLIES MODIFY_STAT ADD_MAX_HP APPLY_STATUS
GRANT_ATTACK KILL SUMMON SPAWN_TOKEN TRANSFORM TRANSFORM_INTO_VICTIM ADD_GOLD GIVE_GOLD MUTATE_SELF MUTATE_ALLIES
DRAFT_MUTATIONS HEAL_HERO_MAX_HP ENTHRALL_VICTIM DEVOUR_SOUL HALVE_OTHERS_HEALTH DEVOUR_ALLY ALLY_DEATH_HITS_HERO
DOUBLE_DAMAGE_VS_DEFENDERS POISON_HEALS_HERO ADD_CREATURES COMBAT_BUFF COMBAT_STATUS COMBAT_LOSE_STATUS AMBUSH
DOUBLE_BATTLE_START DOUBLE_TRIGGER DOUBLE_SUMMONS DOUBLE_LEGACY DOUBLE_STREAK DOUBLE_FALLEN DOUBLE_BLOOD
FIRST_STRIKE_SWIFT ECHO_STRIKE RESTORE_CARAPACE ABSORB_VICTIM POISON_ANY_HIT ADJACENT_AURA VEIL_ALLIES VOLLEY
INHERIT_STATS ABSORB_ALLY KEEP_COMBAT_BUFFS FUSE_COPIES FUSE_ALLIES GRAFT_ALLIES RETURN_FED REFORGE_ALLY SELL_VALUE
UPGRADE_DISCOUNT BUY_DISCOUNT TEMPER_FROM_ENEMIES TEMPER_SELF_FROM_ENEMIES DEVOUR_STRUCK HASTEN_GROWTH
OVERFLOW_STRIKE SCORCH_DEFENDERS SACRIFICE_STRUCK GRAFT_STRUCK JOIN_SQUAD""".split()
TARGETS = """SELF RANDOM_ALLY OTHER_ALLIES ALL_ALLIES CHOSEN_ALLY ADJACENT RANDOM_ENEMY ALL_ENEMIES ALL_UNITS KILLER
SUMMONED HERO PLAYER ENEMY_HERO RANDOM_ENEMY_OR_HERO ENEMY RANDOM_ENEMIES RANDOM_ALLIES LEFT_ALLY RIGHT_ALLY STRIKER
ADJACENT_ONE""".split()
# Effects that never fire: they mark a rule that other code reads.
PASSIVE_MARKERS = set("""ENTHRALL_VICTIM POISON_HEALS_HERO RETURN_FED REFORGE_ALLY DEVOUR_STRUCK SACRIFICE_STRUCK
GRAFT_STRUCK DOUBLE_DAMAGE_VS_DEFENDERS AMBUSH OVERFLOW_STRIKE SCORCH_DEFENDERS POISON_ANY_HIT TEMPER_FROM_ENEMIES
TEMPER_SELF_FROM_ENEMIES DOUBLE_BATTLE_START DOUBLE_TRIGGER DOUBLE_SUMMONS DOUBLE_LEGACY DOUBLE_STREAK DOUBLE_FALLEN
DOUBLE_BLOOD FIRST_STRIKE_SWIFT ADJACENT_AURA VEIL_ALLIES KEEP_COMBAT_BUFFS FUSE_COPIES FUSE_ALLIES GRAFT_ALLIES
SELL_VALUE BUY_DISCOUNT""".split()) - {"ENTHRALL_VICTIM"}
STATUS_EFFECTS = {"APPLY_STATUS", "COMBAT_STATUS", "COMBAT_LOSE_STATUS"}
UNIT_KEYWORDS = """defender regeneration vampirism madness inspiration ranged invisible cleave poison healer carapace
cannot_attack machine swift legacy pierce""".split()

ACTIVE_EFFECTS = set("""DEAL_DAMAGE AOE_DAMAGE SELF_DAMAGE_AOE HEART_RELEASE APPLY_STATUS_ALL CREDIT ADD_ATTACK
LEGION_RAISE GRANT_ATTACK BUY_STATS BUFF_STATUS APPLY_STATUS MUTATE HEAL HEAL_ALL BUFF_ALL SUMMON SUMMON_COPY
SUMMON_FILL SUMMON_SQUAD SUMMON_RANDOM SACRIFICE_HEAL_HERO SELL_UNIT STEAL_UNIT HERO_PAY_BUFF SACRIFICE_BUFF_ALL
SACRIFICE_AOE HERO_PAY_GOLD HERO_PAY_SUMMON SACRIFICE_HEAL_MAX SACRIFICE_OPPOSITE""".split())
PASSIVE_EFFECTS = set("""HEAL_HERO HEAL_HERO_IF_BELOW ADD_MAX_HP ADD_GOLD ADD_INCOME GOLD_PER_MISSING_HP COMEBACK_GOLD
COMEBACK_INVEST GOLD_PER_LOST_UNIT INTEREST HEART_CHARGE HEART_BLAZE GOLD_HOARD AOE_DAMAGE DAMAGE_RANDOM_ENEMY
DAMAGE_RANDOM_ENEMY_BY_HEAL EXPLODE_ON_FRIENDLY_FIRE DROWN_RANDOM_ENEMY DROWN_KILLER_IF_DEFENDER DROWN_ALL_ENEMIES
HEAL_ALL HEAL_MOST_WOUNDED BUFF_SURVIVORS BUFF_OTHER_ALLIES BUFF_RANDOM_ALLY BUFF_FACTION BUFF_TAGGED BUFF_WEAKEST
BUFF_ALL_SELF_DAMAGE BUFF_KILLER COMBAT_BUFF_KILLER BUFF_PURCHASED ADD_ATTACK STATUS_RANDOM_ALLY GRANT_COMBAT_STATUS
COMBAT_STATUS_STRONGEST ELEMENTAL_ASCENSION GROW_ALL SUMMON SUMMON_FILL SUMMON_RANDOM SUMMON_RANDOM_SLOT
SUMMON_OR_BUFF SUMMON_IN_PLACE MACHINE_SCRAP LEGION_RAISE LEGION_FILL""".split())
MODIFIER_EFFECTS = set("""SPELL_POWER SPELL_ECHO HEART_ASH SELL_BONUS TAVERN_DISCOUNT FREE_REROLL BLOOD_PRICE
LEGION_ATTACK SKELETON_UPGRADE SUMMON_STATUS STEALTH_GROWTH STEALTH_AMBUSH DROWN_ATTACK_DECAY DROWN_NO_RETALIATION
DROWN_SPLASH OVERHEAL_TO_GOLD LETHAL_REDIRECT LETHAL_GUARD HEAL_TEMPER OVERHEAL_MAX_HP""".split())
PASSIVE_TRIGGERS = set("""AURA ON_UNLOCK MODIFIER BUY_PHASE_START COMBAT_START COMBAT_END HERO_DAMAGED
ENEMY_UNIT_KILLED ALLY_UNIT_DIED LAST_ALLY_DIED UNIT_SUMMONED_IN_COMBAT HERO_HEALED HERO_LOST_HP_BUY_PHASE
BLOOD_PURCHASE MACHINE_BOUGHT TURN_START COMEBACK""".split())
SKILL_TARGETS = set("ENEMY_UNIT FRIENDLY_UNIT ANY_UNIT FRIENDLY_UNIT_OR_HERO ANY_UNIT_OR_HERO EMPTY_SLOT "
                    "FRIENDLY_MACHINE NONE".split())
COOLDOWNS = {"ONCE_PER_TURN", "ONCE_PER_COMBAT_PHASE", "ONCE_PER_BUY_PHASE", "EVERY_OTHER_BUY_PHASE"}
PHASES = {"BUY_PHASE", "COMBAT_PHASE"}
# Skill payloads that name statuses.
SKILL_STATUS_EFFECTS = {"APPLY_STATUS", "APPLY_STATUS_ALL", "BUFF_STATUS", "STATUS_RANDOM_ALLY",
                        "GRANT_COMBAT_STATUS", "BUFF_PURCHASED"}

CARD_ID = re.compile(r"(?:new_)?card_[A-Za-z0-9_]+")
XP_BY_TIER = {1: 2, 2: 3, 3: 4, 4: 5, 5: 6, 6: 8}
TIER_KEYS = ("tier_1", "tier_2", "tier_3")

# Elemental fusion ids of the two families.
ELEMENTS = ["fire", "air", "earth", "water", "lightning", "ice", "light", "void"]
FORM_IDS = {
    "fire": "card_7001", "air": "card_7002", "earth": "card_7003", "water": "card_7004",
    "lightning": "card_7005", "ice": "card_7006", "light": "card_7007", "void": "card_7008",
    "air+fire": "card_49021002", "earth+fire": "card_49028003", "fire+water": "card_49035004",
    "air+earth": "card_49035006", "air+water": "card_49042008", "earth+water": "card_49049012",
    "air+earth+fire": "card_elemental_fire_air_earth", "air+fire+water": "card_elemental_fire_air_water",
    "earth+fire+water": "card_elemental_fire_earth_water", "air+earth+water": "card_elemental_air_earth_water",
}
MINOR_FORM_IDS = {
    "fire": "card_mage_fire", "air": "card_mage_air", "earth": "card_mage_earth", "water": "card_mage_water",
    "air+fire": "card_mage_fire_air", "earth+fire": "card_mage_fire_earth", "fire+water": "card_mage_fire_water",
    "air+earth": "card_mage_air_earth", "air+water": "card_mage_air_water", "earth+water": "card_mage_earth_water",
    "air+earth+fire": "card_mage_fire_air_earth", "air+fire+water": "card_mage_fire_air_water",
    "earth+fire+water": "card_mage_fire_earth_water", "air+earth+water": "card_mage_air_earth_water",
}
COSMOS = {"main": "card_98056008", "minor": "card_mage_cosmos"}

problems = []


def fail(message):
    problems.append(message)


def shop_level_from_cost(cost):
    for bound, level in ((6, 1), (8, 2), (10, 3), (14, 4), (20, 5)):
        if cost <= bound:
            return level
    return 6


def elements_of(card_id):
    if card_id in (COSMOS["main"], COSMOS["minor"]):
        return set(ELEMENTS)
    for table in (FORM_IDS, MINOR_FORM_IDS):
        for key, cid in table.items():
            if cid == card_id:
                return set(key.split("+"))
    for prefix in ("card_mage_form_", "card_elemental_form_"):
        if card_id.startswith(prefix) and card_id[len(prefix):].isdigit():
            mask = int(card_id[len(prefix):])
            return {e for i, e in enumerate(ELEMENTS) if 0 < mask <= 255 and mask & (1 << i)}
    return set()


def family_of(card_id):
    minor = card_id == COSMOS["minor"] or card_id.startswith("card_mage_form_") or card_id in MINOR_FORM_IDS.values()
    return "minor" if minor else "main"


def id_of_set(elements, family):
    if not elements:
        return ""
    if len(elements) == 8:
        return COSMOS[family]
    key = "+".join(sorted(elements))
    table = MINOR_FORM_IDS if family == "minor" else FORM_IDS
    if key in table:
        return table[key]
    mask = sum(1 << ELEMENTS.index(e) for e in elements)
    return ("card_mage_form_%03d" if family == "minor" else "card_elemental_form_%03d") % mask


def fusion_result(a, b):
    if a == b or not elements_of(a) or not elements_of(b) or family_of(a) != family_of(b):
        return ""
    return id_of_set(elements_of(a) | elements_of(b), family_of(a))


def badge_key(raw):
    key = raw.strip().lower()
    return {"long_distance": "ranged", "lifesteal": "vampirism", "clief": "cleave"}.get(key, key)


def skill_statuses(skill):
    effect, sv = skill["effect"], skill.get("string_value", "")
    if effect in SKILL_STATUS_EFFECTS or (effect == "BUFF_TAGGED" and skill["trigger"] != "AURA"):
        return [sv]
    if effect == "COMBAT_STATUS_STRONGEST":
        return [part for part in sv.split(":", 1)]
    if effect == "SUMMON_STATUS":
        return [sv.split(":", 1)[1]] if ":" in sv else []
    if skill.get("trigger") == "AURA" and sv.startswith("tag:"):
        return [sv[4:]]
    return []


def check_cards(cards):
    ids = [c["id"] for c in cards]
    known = set(ids)
    if len(known) != len(ids):
        fail("duplicate card ids")
    used = {"triggers": set(), "effects": set(), "targets": set(), "tags": set(), "statuses": set()}
    per_faction = {}
    for c in cards:
        flags = c["flags"]
        sold = not flags.get("not_sold_in_tavern") and not c["id"].startswith("card_story_")
        per_faction.setdefault(c["faction"], []).append((c, sold))
        if not 1 <= c["tier"] <= 6:
            fail("%s: tier %d" % (c["id"], c["tier"]))
        if shop_level_from_cost(c["cost"]) > c["tier"]:
            fail("%s: cost %d lifts it above tier %d" % (c["id"], c["cost"], c["tier"]))
        if flags.get("is_consumable"):
            if not any(a["trigger"] == "ON_PLAY" for a in c["abilities"]):
                fail("%s: an item without ON_PLAY" % c["id"])
        elif c["health"] <= 0:
            fail("%s: a unit without health" % c["id"])
        for tag in c["tags"]:
            used["tags"].add(tag)
        for a in c["abilities"]:
            for field, vocabulary, bucket in (("trigger", TRIGGERS, "triggers"), ("effect", EFFECTS, "effects"),
                                              ("target", TARGETS, "targets")):
                if a[field] not in vocabulary:
                    fail("%s: unknown %s %s" % (c["id"], field, a[field]))
                used[bucket].add(a[field])
            if a["effect"] in PASSIVE_MARKERS and a["trigger"] != "PASSIVE":
                fail("%s: marker %s needs PASSIVE" % (c["id"], a["effect"]))
            if a["effect"] in STATUS_EFFECTS:
                used["statuses"].add(a["string_value"])
            if a["effect"] == "REFORGE_ALLY" and ":" in a["string_value"]:
                status = a["string_value"].split(":", 1)[1]
                used["statuses"].add(status[len("combat_"):] if status.startswith("combat_") else status)
            for field in ("string_value", "filter", "recipient_filter", "per", "condition"):
                for ref in CARD_ID.findall(a.get(field, "")):
                    if ref not in known:
                        fail("%s: names unknown card %s" % (c["id"], ref))
    for faction, entries in per_faction.items():
        count = len([c for c, sold in entries if sold])
        need = 8 if faction == "neutral" else 10
        if count < need:
            fail("%s: only %d cards in the tavern" % (faction, count))
        if faction != "neutral":
            tiers = {c["tier"] for c, sold in entries if sold and not c["flags"].get("is_consumable")}
            if tiers != {1, 2, 3, 4, 5, 6}:
                fail("%s: tavern tiers %s" % (faction, sorted(tiers)))
    for kw in UNIT_KEYWORDS:
        if kw not in used["tags"]:
            fail("keyword %s is on no card" % kw)
    check_fusions(cards)
    return used


def check_fusions(cards):
    """Every fusion that the tavern's elemental cards can lead to must land on a card that exists."""
    known = {c["id"] for c in cards}
    reachable = {c["id"] for c in cards if elements_of(c["id"]) and not c["flags"].get("not_sold_in_tavern")}
    grown = True
    while grown:
        grown = False
        for a in sorted(reachable):
            for b in sorted(reachable):
                result = fusion_result(a, b)
                if not result:
                    continue
                if result not in known:
                    fail("fusing %s and %s gives the missing card %s" % (a, b, result))
                elif result not in reachable:
                    reachable.add(result)
                    grown = True
    return reachable


def skill_id(hero_id, tier_key, slot):
    return "%s_%s_%d" % (hero_id, tier_key, slot)


def twin_id(sid):
    return sid + "_twin"


def build_skill(hero_id, tier_key, slot, spec, cost):
    fields, _names, _texts = spec
    sid = skill_id(hero_id, tier_key, slot)
    skill = {"id": sid, "cost": cost, "value": 0, "value2": 0, "string_value": ""}
    skill.update(fields)
    if "phase_twin" in fields:
        # Unlocked with its skill at no cost of its own.
        face = fields["phase_twin"][0]
        skill["phase_twin"] = dict({"id": twin_id(sid), "cost": 0, "value": 0, "value2": 0, "string_value": ""}, **face)
    return skill


def skill_specs(h):
    """(id, spec) of every skill of a hero that has its own texts: the tiers' skills, their phase twins
    and the comeback passive."""
    out = []
    for t, tier in enumerate(h["tiers"]):
        for slot, spec in enumerate(tier, 1):
            sid = skill_id(h["id"], TIER_KEYS[t], slot)
            out.append((sid, spec))
            if "phase_twin" in spec[0]:
                out.append((twin_id(sid), spec[0]["phase_twin"]))
    if h["comeback"]:
        out.append((h["id"] + "_comeback", h["comeback"]))
    return out


def check_heroes(heroes, card_ids):
    skill_ids = set()
    used = {"active": set(), "passive": set(), "modifier": set(), "triggers": set(), "statuses": set(),
            "targets": set(), "cooldowns": set(), "phases": set(), "twins": set()}
    per_faction = {}
    for h in heroes:
        per_faction[h["faction"]] = per_faction.get(h["faction"], 0) + 1
        specs = []
        for tier_index, tier in enumerate(h["tiers"]):
            if len(tier) < (1 if h.get("story") else 3):
                fail("%s: tier %d has fewer than three skills" % (h["id"], tier_index + 1))
            for slot, spec in enumerate(tier, 1):
                first = slot == 1
                if (spec[0]["type"] == "active") != first:
                    fail("%s: tier %d slot %d has the wrong type" % (h["id"], tier_index + 1, slot))
                skill = build_skill(h["id"], TIER_KEYS[tier_index], slot, spec, tier_index + 1)
                specs.append(skill)
                face = skill.get("phase_twin")
                if face is not None:
                    used["twins"].add(skill["id"])
                    if skill["type"] != "active" or face["type"] != "active":
                        fail("%s: only an active skill has a phase twin, and the twin is active" % skill["id"])
                    elif face["usable_phase"] == skill["usable_phase"]:
                        fail("%s: the phase twin is usable in the same phase" % skill["id"])
                    specs.append(face)
        if h["comeback"]:
            specs.append(dict(h["comeback"][0], id=h["id"] + "_comeback"))
        for s in specs:
            if s["id"] in skill_ids:
                fail("duplicate skill id %s" % s["id"])
            skill_ids.add(s["id"])
            if s["type"] == "active":
                used["active"].add(s["effect"])
                used["targets"].add(s["target"])
                used["cooldowns"].add(s["cooldown_type"])
                used["phases"].add(s["usable_phase"])
                if s["effect"] not in ACTIVE_EFFECTS or s["target"] not in SKILL_TARGETS \
                        or s["cooldown_type"] not in COOLDOWNS or s["usable_phase"] not in PHASES:
                    fail("%s: bad active skill" % s["id"])
            else:
                used["triggers"].add(s["trigger"])
                vocabulary = MODIFIER_EFFECTS if s["trigger"] == "MODIFIER" else PASSIVE_EFFECTS
                if s["trigger"] == "AURA":
                    vocabulary = PASSIVE_EFFECTS
                # An AURA buffs by its values alone: its effect never runs, so it uses none.
                if s["trigger"] == "MODIFIER":
                    used["modifier"].add(s["effect"])
                elif s["trigger"] != "AURA":
                    used["passive"].add(s["effect"])
                if s["trigger"] not in PASSIVE_TRIGGERS or s["effect"] not in vocabulary:
                    fail("%s: bad passive skill %s/%s" % (s["id"], s["trigger"], s["effect"]))
            if s["type"] == "active":
                used["statuses"].update(skill_statuses(dict(s, trigger="")))
            else:
                used["statuses"].update(skill_statuses(s))
            for ref in CARD_ID.findall(s.get("string_value", "")):
                if ref not in card_ids:
                    fail("%s: names unknown card %s" % (s["id"], ref))
    for faction, count in per_faction.items():
        if count < 3:
            fail("%s: only %d heroes" % (faction, count))
    return used


def hero_json(h):
    out = {"id": h["id"], "faction": h["faction"], "starting_health": h["health"], "skills": {}}
    if h.get("story"):
        out["story_only"] = True
    for tier_index, tier in enumerate(h["tiers"]):
        out["skills"][TIER_KEYS[tier_index]] = [
            build_skill(h["id"], TIER_KEYS[tier_index], slot, spec, tier_index + 1) for slot, spec in enumerate(tier, 1)]
    if h["comeback"]:
        out["comeback"] = dict({"id": h["id"] + "_comeback", "value": 0, "value2": 0, "string_value": ""},
                               **h["comeback"][0])
    return out


def integral(value):
    """Whole floats as integers at every depth, as the card editor stores numbers."""
    if isinstance(value, float) and value.is_integer():
        return int(value)
    if isinstance(value, list):
        return [integral(v) for v in value]
    if isinstance(value, dict):
        return {k: integral(v) for k, v in value.items()}
    return value


def normal_tags(tags):
    """Trimmed, lower case, "clief" read as "cleave", first of repeats kept: the editor's tag form."""
    out = []
    for tag in tags:
        t = str(tag).strip().lower()
        t = "cleave" if t == "clief" else t
        if t and t not in out:
            out.append(t)
    return out


NO_EFFECT = {"path": "", "position": "TARGET"}


def editor_tags(c):
    """The tags as the editor stores them: the card's own, in their order. A
    status the card gives itself ticks the editor's box but is not written as
    a tag (the ability already gives it)."""
    return normal_tags(c["tags"])


def card_json(c):
    # The card editor's normal form, so that a save of one changed field
    # rewrites only that field: every key the editor writes once a card is
    # shown, attack and health mirrored into their base and maximum keys (a
    # consumable has 0 and 1, as the reader defaults), no effect or sound.
    attack = 0 if c["flags"].get("is_consumable") else c["attack"]
    health = 1 if c["flags"].get("is_consumable") else c["health"]
    out = {"id": c["id"], "card_name": c["names"][0], "faction": c["faction"], "tier": c["tier"], "cost": c["cost"],
           "attack": attack, "base_attack": attack, "health": health, "base_health": health, "max_health": health,
           "blood_cost": 0, "copies_per_player": 5, "is_unique": False, "is_consumable": False,
           "not_sold_in_tavern": False, "sound_drop": "", "sound_hit": "", "sound_death": "",
           "attack_vfx": dict(NO_EFFECT)}
    out["tags"] = editor_tags(c)
    out["xp_bounty"] = XP_BY_TIER[c["tier"]]
    for key in ("is_unique", "one_on_board", "is_consumable", "not_sold_in_tavern", "blood_cost"):
        if c["flags"].get(key):
            out[key] = c["flags"][key]
    out["abilities"] = [dict({"vfx": dict(NO_EFFECT)}, **a) for a in c["abilities"]]
    return integral(out)


PLACEHOLDER = re.compile(r"\{([a-z_0-9]+)\}")


def locale_tables(cards, heroes, used_statuses):
    tables = {"en": {}, "ru": {}}

    def put(key, pair):
        for lang, text in zip(("en", "ru"), pair):
            if not text.strip():
                fail("empty text for %s (%s)" % (key, lang))
            tables[lang][key] = text

    for c in cards:
        put("card.%s.name" % c["id"], c["names"])
        put("card.%s.lore" % c["id"], c["lore"])
    for fid, _sel, _colour, names, lore in FACTIONS:
        put("faction.%s.name" % fid, names)
        put("faction.%s.lore" % fid, lore)
    for sid, texts in CAMPAIGN_SKILL_TEXTS.items():
        put("skill.%s.text" % sid, texts)
    for h in heroes:
        put("hero.%s.name" % h["id"], h["names"])
        put("hero.%s.description" % h["id"], h["descriptions"])
        for sid, (fields, names, texts) in skill_specs(h):
            put("skill.%s.name" % sid, names)
            put("skill.%s.text" % sid, texts)
            for text in texts:
                for name in PLACEHOLDER.findall(text):
                    if name not in ("value", "value2", "combat_blood_buff"):
                        fail("%s: unknown placeholder {%s}" % (sid, name))
                    if name in ("value", "value2") and name not in fields:
                        fail("%s: text shows {%s} the skill does not set" % (sid, name))
    for key in sorted(set(KEYWORDS) | {badge_key(s) for s in used_statuses}):
        if key not in KEYWORDS:
            fail("no keyword text for %s" % key)
            continue
        names, descs = KEYWORDS[key]
        put("keyword.%s.name" % key, names)
        put("keyword.%s.desc" % key, descs)
    for code, pair in REJECTS.items():
        put("ui.combat.reject.%s" % code, pair)
    texts = ability_texts()
    for key, pair in texts.items():
        put(key, pair)
    check_ability_texts(cards, texts)
    return tables


def check_ability_texts(cards, texts):
    """Each key the rule text of a pack card reads has a text, and so has every trigger title."""
    for trigger in TRIGGERS:
        if "ability.trigger." + ability_keys.trigger_key(trigger) not in texts:
            fail("no rule-text title for the trigger %s" % trigger)
    for key in ability_keys.FRAME_KEYS:
        if key not in texts:
            fail("no rule text for %s" % key)
    for c in cards:
        consumable = bool(c["flags"].get("is_consumable"))
        for a in c["abilities"]:
            keys, sentences = ability_keys.needed_keys(a, consumable)
            for key in keys:
                if key not in texts:
                    fail("%s: no rule text for %s" % (c["id"], key))
            if not any(key in texts for key in sentences):
                fail("%s: no effect sentence (%s)" % (c["id"], " or ".join(sentences)))


OWNED_PREFIXES = ("ability.", "card.", "faction.", "hero.", "skill.", "keyword.", "ui.combat.reject.")


def packaged(value):
    """One tab per level, sorted keys, final newline: the form the save operations write."""
    return json.dumps(value, ensure_ascii=False, indent="\t", sort_keys=True) + "\n"


def write(path, text, check=None):
    """Writes the file, or with check (a list) records it there when the file on disk differs."""
    if check is not None:
        try:
            with open(path, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            check.append(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def merged_locale(path, generated, meta):
    """The generated keys over the existing table's keys that this script does not own."""
    table = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = json.load(f)
        table = {k: v for k, v in old.items() if k != "_meta" and not k.startswith(OWNED_PREFIXES)}
    table.update(generated)
    table["_meta"] = meta
    return table


def report_coverage(card_used, hero_used):
    def line(name, used, vocabulary):
        missing = [k for k in vocabulary if k not in used]
        print("%-16s %d of %d%s" % (name, len(set(vocabulary) & used), len(vocabulary),
                                    (" (unused: %s)" % ", ".join(missing)) if missing else ""))
    line("card triggers", card_used["triggers"], TRIGGERS)
    line("card effects", card_used["effects"], EFFECTS)
    line("card targets", card_used["targets"], TARGETS)
    line("active skills", hero_used["active"], sorted(ACTIVE_EFFECTS))
    line("passive skills", hero_used["passive"], sorted(PASSIVE_EFFECTS))
    line("modifiers", hero_used["modifier"], sorted(MODIFIER_EFFECTS))
    line("passive triggers", hero_used["triggers"], sorted(PASSIVE_TRIGGERS))
    line("skill targets", hero_used["targets"], sorted(SKILL_TARGETS))
    line("cooldown types", hero_used["cooldowns"], sorted(COOLDOWNS))
    line("usable phases", hero_used["phases"], sorted(PHASES))
    print("%-16s %d%s" % ("phase twins", len(hero_used["twins"]),
                          (" (%s)" % ", ".join(sorted(hero_used["twins"]))) if hero_used["twins"] else " (none)"))


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    if len(args) > 1 or any(a.startswith("--") for a in args):
        print("usage: gen_content.py [--check] [CONTENT_ROOT]", file=sys.stderr)
        return 2
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
    stale = [] if check else None
    data = os.path.join(root, "data")
    card_used = check_cards(ALL_CARDS)
    hero_used = check_heroes(HEROES, {c["id"] for c in ALL_CARDS})
    tables = locale_tables(ALL_CARDS, HEROES, card_used["statuses"] | hero_used["statuses"] | card_used["tags"] - {"token"})
    for lang, words in NAMES.items():
        for kind in ("adjectives", "nouns"):
            if len(set(words[kind])) < 30 or len(set(words[kind])) != len(words[kind]):
                fail("player names %s/%s: need 30 distinct words" % (lang, kind))
    if problems:
        for p in problems:
            print("content-gen: " + p, file=sys.stderr)
        return 1

    write(os.path.join(data, "cards.json"), packaged([card_json(c) for c in ALL_CARDS]), stale)
    write(os.path.join(data, "heroes.json"), packaged([hero_json(h) for h in HEROES]), stale)
    write(os.path.join(data, "factions.json"),
          packaged([{"id": fid, "selectable": sel, "color": colour} for fid, sel, colour, _n, _l in FACTIONS]), stale)
    write(os.path.join(data, "player_names.json"), packaged(NAMES), stale)
    for lang, name in (("ru", "Русский"), ("en", "English")):
        path = os.path.join(data, "locale", lang + ".json")
        write(path, packaged(merged_locale(path, tables[lang], {"language": lang, "name": name})), stale)
    if check:
        for path in stale:
            print("content-gen: %s differs from the data modules; run tools/content-gen/gen_content.py" % path,
                  file=sys.stderr)
        return 1 if stale else 0
    report_coverage(card_used, hero_used)
    print("%d cards, %d heroes, %d locale keys per language" % (len(ALL_CARDS), len(HEROES), len(tables["ru"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
