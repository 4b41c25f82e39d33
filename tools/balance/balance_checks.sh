#!/bin/sh
# quorval-balance on a copy of the content: the report of 24 matches from
# seed 1 is the same file on one thread and on four, and names cards.
set -e
tool="$1"
content="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root"
cp -r "$content/data" "$work/root/data"
"$tool" --matches 24 --seed 1 --threads 1 --date 2026-01-01 --content "$work/root" >/dev/null
cp "$work/root/docs/balance_report.json" "$work/one.json"
"$tool" --matches 24 --seed 1 --threads 4 --date 2026-01-01 --content "$work/root" >/dev/null
cmp "$work/one.json" "$work/root/docs/balance_report.json"
grep -q '"card_id"' "$work/one.json"
grep -q '"date": "2026-01-01"' "$work/one.json"
grep -q '"matches": 24' "$work/one.json"
echo "same report on 1 and 4 threads"
