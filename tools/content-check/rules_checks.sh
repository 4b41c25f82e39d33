#!/bin/sh
# The packaged content with one file spoiled must fail the check, for ctest:
#   rules_checks.sh CHECKER SOURCE_ROOT
# Each case links every packaged data file into a scratch root except the one
# it replaces, runs the checker and wants exit 1 and an error line naming the
# file. A missing, truncated or mistyped rules.json once passed with
# "defaults used"; deeply nested JSON once crashed the checker.
set -u
checker="$1"
content="$2/content"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "rules_checks: $*" >&2
  exit 1
}

deep() { awk -v o="$1" -v c="$2" 'BEGIN { for (i = 0; i < 5000; i++) printf "%s", o; for (i = 0; i < 5000; i++) printf "%s", c }'; }

# case name | file replaced | content ("-" for none) | text the error must hold
check() {
  name="$1" file="$2" body="$3" want="$4"
  root="$scratch/$name"
  mkdir -p "$root/data"
  for entry in "$content"/data/*; do
    [ "$(basename "$entry")" = "$file" ] || ln -s "$entry" "$root/data/"
  done
  [ "$body" = "-" ] || printf '%s' "$body" >"$root/data/$file"
  out=$("$checker" "$root" 2>&1)
  rc=$?
  [ "$rc" -eq 1 ] || fail "$name: exit $rc, wanted 1"
  printf '%s\n' "$out" | grep -F "data/$file: error: " | grep -Fq "$want" ||
    fail "$name: no error on data/$file holding '$want':
$(printf '%s\n' "$out" | grep -F "data/$file" | head -5)"
}

check missing rules.json - "the rules file is missing"
check truncated rules.json '{"timers": {"strike_turn_sec": 10' "not a JSON object"
check mistyped rules.json '{"starting_gold": "lots", "timers": {"strike_turn_sec": 10}}' "wrong type"
check deep_rules rules.json "$(deep '[' ']')" "nested deeper than 64 levels"
check deep_cards cards.json "$(deep '[' ']')" "Failed to parse JSON"
check deep_heroes heroes.json "$(deep '{"a":' '}')" "Failed to parse JSON"
# The living-art catalogue: the game skips its bad entries without a word,
# so the check names them.
check shop_root shop.json '[]' "the file is not a JSON object"
check shop_list shop.json '{"animations": {}}' "'animations' is not an array"
check shop_no_id shop.json '{"animations": [{"card_id": "card_7001"}]}' "entry 1 has no id"
check shop_twice shop.json '{"animations": [{"id": "a", "card_id": "card_7001"}, {"id": "a", "card_id": "card_7001"}]}' "item 'a' comes twice"
check shop_card shop.json '{"animations": [{"id": "a", "card_id": "card_nowhere"}]}' "'card_nowhere', which is not a card"
check shop_param shop.json '{"animations": [{"id": "a", "card_id": "card_7001", "params": {"glw": 1}}]}' "sets 'glw'"
check shop_colour shop.json '{"animations": [{"id": "a", "card_id": "card_7001", "params": {"glow": "red"}}]}' "glow that is not"
check shop_atlas_name shop.json '{"animations": [{"id": "a", "card_id": "card_7001", "frames": {"path": "assets/x/..", "rev": ""}}]}' "not a plain name"
check shop_atlas_rev shop.json '{"animations": [{"id": "a", "card_id": "card_7001", "frames": {"path": "assets/a.png", "rev": "../1"}}]}' "not a plain name"
check shop_grid shop.json '{"animations": [{"id": "a", "card_id": "card_7001", "frames": {"path": "assets/a.png", "cols": 2, "rows": 2, "count": 5}}]}' "more than its 2 x 2 grid"
echo "rules_checks: every spoiled file failed the check"
