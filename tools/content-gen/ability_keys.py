"""The locale keys the rule text of a card ability reads: the trigger title, the
effect sentence (with its target) and the qualifier phrases. Mirrors the
wording rules of the card text composer, so the generator can insist that both
tables hold a text for every key a card of the pack needs."""
import re

TRIGGER_ALIASES = {"ON_COMBAT_START": "ON_BATTLE_START", "ON_BUY_PHASE_START": "ON_STORE_START",
                   "ON_BUY_START": "ON_STORE_START", "ON_PHASE_END": "ON_BUY_PHASE_END",
                   "ON_STORE_END": "ON_BUY_PHASE_END", "ON_SPAWN": "ON_PLAY"}
EFFECT_ALIASES = {"ADD_STATS": "BUFF_STATS", "ADD_STATS_TO_ALLIES": "BUFF_STATS", "MODIFY_STAT": "BUFF_STATS",
                  "GIVE_GOLD": "ADD_GOLD", "SPAWN_TOKEN": "SUMMON"}
TARGET_ALIASES = {"PLAYER": "HERO", "ALL": "ALL_UNITS", "FRIENDLY_BOARD": "ALL_ALLIES"}
SUBJECT_TRIGGERS = {"ON_ANY_DEATH", "ON_ANY_DEATH_CREATURE", "ON_KILL", "ON_KILL_CREATURE", "ON_ALLY_KILL",
                    "ON_ALLY_ENTERED", "ON_ALLY_SUMMONED", "ON_ALLY_MUTATED", "ON_ALLY_FUSED", "ON_ALLY_DAMAGED",
                    "ON_ALLY_CARAPACE_BROKEN", "ON_ALLY_STEALTH_ATTACK", "ON_ALLY_FRIENDLY_HIT"}
RECIPIENT_BY_TRIGGER = {"ON_ALLY_FUSED": "FUSED", "ON_ALLY_MUTATED": "MUTATED"}
ATTACKER_TRIGGERS = {"ON_TAKE_DAMAGE", "ON_CARAPACE_BROKEN", "ON_SURVIVE_DAMAGE"}
BADGES = {"long_distance": "ranged", "lifesteal": "vampirism", "clief": "cleave"}

# The frame of every line and the stat forms, whatever the card.
FRAME_KEYS = ["ability.keywords", "ability.line", "ability.line_condition", "ability.line_body",
              "ability.line_body_condition", "ability.stats.attack", "ability.stats.health", "ability.stats.both",
              "ability.filter"]


def badge(key):
    key = key.strip().lower()
    return BADGES.get(key, key)


def _whole(text):
    digits = re.sub(r"[^0-9]", "", text)
    return int(digits) if digits else 0


def trigger_key(raw, consumable=False):
    key = raw.strip().upper()
    key = TRIGGER_ALIASES.get(key, key)
    return "ON_PLAY_CONSUMABLE" if consumable and key == "ON_PLAY" else key


def effect_key(ability):
    """The effect key after its alias and the variant that its payload and number pick."""
    key = ability["effect"].strip().upper()
    key = EFFECT_ALIASES.get(key, key)
    sv, n = ability.get("string_value", "").strip(), ability.get("value", 0)
    if key in ("SUMMON", "TRANSFORM") and not sv:
        return key + "_RANDOM"
    if key == "SUMMON" and sv.startswith("tier:"):
        return "SUMMON_RANDOM_TIER"
    if key == "SUMMON" and n > 1:
        return "SUMMON_SQUAD"
    if key == "ADD_CREATURES" and n <= 0:
        return "ADD_CREATURES_PER_VICTIM"
    if key == "MUTATE_ALLIES" and n > 0:
        return "MUTATE_ALLIES_SOME"
    if key == "ABSORB_VICTIM" and n > 1:
        return "ABSORB_VICTIM_DROWNED"
    if key == "VOLLEY" and n > 0:
        return "VOLLEY_CAPPED"
    if key == "REFORGE_ALLY" and ":" in sv:
        status = sv.split(":", 1)[1].strip().lower()
        return "REFORGE_ALLY_COMBAT_STATUS" if status.startswith("combat_") else "REFORGE_ALLY_STATUS"
    return key


def target_key(ability, consumable=False):
    trigger = ability["trigger"].strip().upper()
    target = ability.get("target", "").strip().upper() or "SELF"
    target = TARGET_ALIASES.get(target, target)
    if consumable and trigger_key(trigger) == "ON_PLAY":
        target = {"RANDOM_ALLY": "RANDOM_OWN", "NONE": "ITEM", "SELF": "ITEM"}.get(target, target)
    if target == "SUMMONED" and trigger in RECIPIENT_BY_TRIGGER:
        return RECIPIENT_BY_TRIGGER[trigger]
    if target == "KILLER" and trigger in ATTACKER_TRIGGERS:
        return "ATTACKER"
    return target


def effect_candidates(ability, consumable=False):
    """The effect-sentence keys in lookup order; the first with a text is used."""
    effect, target = effect_key(ability), target_key(ability, consumable)
    out = []
    if effect == "APPLY_STATUS":
        out.append("ability.effect.APPLY_STATUS.%s.%s" % (badge(ability.get("string_value", "")), target))
    return out + ["ability.effect.%s.%s" % (effect, target), "ability.effect.%s" % effect]


def filter_keys(rule):
    out = []
    for piece in [p.strip().lower() for p in rule.split(",") if p.strip()]:
        if piece.startswith("!tag:"):
            piece = "no_tag:" + piece[5:]
        if piece in ("ally", "enemy", "adjacent"):
            out.append("ability.filter." + piece)
        elif piece.startswith("no_tag:"):
            out.append("ability.filter.no_tag")
        elif piece.startswith("!card:"):
            out.append("ability.filter.not_card")
        elif piece.startswith("max_tier:"):
            out.append("ability.filter.max_tier")
    return out


def per_keys(per):
    token = per.strip().lower()
    if not token:
        return []
    if token in ("elements", "keywords", "ally", "fusion_shared", "fusion_distinct", "fusion_keywords", "own_elements"):
        return ["ability.per." + token]
    for counter in ("fallen", "blood", "heart"):
        if token.startswith(counter + ":"):
            parts = token[len(counter) + 1:].split(":")
            return ["ability.per." + counter] + (["ability.per.max"] if len(parts) > 1 and _whole(parts[1]) > 0 else [])
    if token.startswith("cards:"):
        return ["ability.per.cards"]
    if token.startswith("adjacent:"):
        rule = token[len("adjacent:"):]
        if rule.startswith("tag:"):
            return ["ability.per.adjacent_tag"]
        return ["ability.per.adjacent_faction"] if rule.startswith("faction:") else ["ability.per.adjacent"]
    if token.startswith("gold:"):
        parts = token[5:].split(":")
        return ["ability.per.gold_max"] if len(parts) > 1 and _whole(parts[1]) > 0 else ["ability.per.gold"]
    for head in ("faction", "tag", "card"):
        if token.startswith(head + ":"):
            return ["ability.per." + head]
    return []


def condition_keys(condition):
    keys = []
    low = condition.strip().lower().split(":")
    if len(low) >= 3 and low[0] == "limit" and low[1].strip().isdigit():
        n = int(low[1])
        keys.append("ability.limit.%s%s" % ("round" if low[2] == "round" else "combat", "_n" if n > 1 else ""))
        if len(low) > 3 and low[3].strip():
            keys.append("ability.limit.shared")
        return keys
    kind, _, arg = condition.strip().partition(":")
    if kind == "stealth_strike":
        return ["ability.condition.stealth_strike"]
    if not arg or not kind or kind == "limit":
        return []
    return ["ability.condition." + kind]


def needed_keys(ability, consumable=False):
    """(keys that must have a text, effect-sentence candidates of which one must)."""
    keys = ["ability.trigger." + trigger_key(ability["trigger"], consumable)]
    effect = effect_key(ability)
    if effect.startswith("SUMMON") and ability.get("string_value", "").strip().lower().endswith(":combat"):
        keys.append("ability.summon_combat_only")
    if effect == "GRAFT_ALLIES" and ability.get("value", 0) > 0:
        keys.append("ability.graft_mutations")
    if effect == "DOUBLE_TRIGGER":
        keys.append("ability.trigger." + trigger_key(ability.get("string_value", "")))
    keys += filter_keys(ability.get("filter", "")) + filter_keys(ability.get("recipient_filter", ""))
    keys += per_keys(ability.get("per", "")) + condition_keys(ability.get("condition", ""))
    return keys, effect_candidates(ability, consumable)
