#!/bin/sh
# Command-level checks of quorval-sim, one per mode, for ctest:
#   sim_checks.sh SIM SOURCE_ROOT example     the example fight prints one summary line
#   sim_checks.sh SIM SOURCE_ROOT bad-input   bad fight files exit 2, print nothing on stdout and one
#                                             line on stderr that names the problem
#   sim_checks.sh SIM SOURCE_ROOT same-seed   two runs of one fight give the same events and hash, and
#                                             printing the events leaves the summary as it is
set -u
sim="$1"
root="$2"
mode="$3"
example="$root/tools/sim/examples/duel.json"
fixtures="$root/tests/tools/sim/fixtures"
content="$root/content"

fail() {
  echo "sim_checks: $*" >&2
  exit 1
}

case "$mode" in
  example)
    out=$("$sim" --content "$content" "$example") || fail "example exited $?"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "expected one line, got: $out"
    printf '%s\n' "$out" |
      grep -Eq '^\{"winner": "(a|b|none)", "reason": "[a-z_:]+", "turns": [0-9]+, "actions": [0-9]+, "events_sha256": "[0-9a-f]{64}"\}$' ||
      fail "unexpected summary: $out"
    echo "$out"
    ;;
  bad-input)
    # Each bad file with a word that its message must name.
    for case in "malformed.json|malformed JSON" "unknown_card.json|card_no_such_card" \
      "unknown_hero.json|hero_nobody" "slot_out_of_range.json|out of range" "no_such_file.json|no such file"; do
      file="$fixtures/${case%%|*}"
      word="${case#*|}"
      err_file=$(mktemp)
      out=$("$sim" --content "$content" "$file" 2>"$err_file")
      rc=$?
      err=$(cat "$err_file")
      rm -f "$err_file"
      [ "$rc" -eq 2 ] || fail "$file: exit $rc, expected 2"
      [ -z "$out" ] || fail "$file: printed on stdout: $out"
      [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$file: expected one message, got: $err"
      case "$err" in
        *"$word"*) ;;
        *) fail "$file: the message does not name '$word': $err" ;;
      esac
      echo "$err"
    done
    ;;
  same-seed)
    first=$("$sim" --content "$content" --events "$example") || fail "first run exited $?"
    second=$("$sim" --content "$content" --events "$example") || fail "second run exited $?"
    [ "$first" = "$second" ] || fail "two runs of the same fight differ"
    [ "$(printf '%s\n' "$first" | wc -l)" -gt 1 ] || fail "--events printed no events"
    # Printing the events changes neither the fight nor its digest.
    plain=$("$sim" --content "$content" "$example") || fail "plain run exited $?"
    [ "$(printf '%s\n' "$first" | tail -n 1)" = "$plain" ] || fail "--events changed the summary: $plain"
    printf '%s\n' "$first" | tail -n 1
    ;;
  *)
    fail "unknown mode '$mode'"
    ;;
esac
