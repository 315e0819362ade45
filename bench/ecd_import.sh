#!/bin/sh
# The import of an ECD against its floor, side by side in one run: 1,000,000 I250 lines
# through `lalur-server --import-ecd` on SQLite, and the sqlite3 shell's `.import` of the same
# rows (tab-separated) into the same table with the same indexes; then the resident memory of
# the import of 1,000,000 and of 5,000,000 lines (/usr/bin/time).
#   bench/ecd_import.sh BUILD-DIR [LINES] [BIG-LINES]
set -eu
BUILD=$1
LINES=${2:-1000000}
BIG=${3:-5000000}
BIN=$BUILD/bin
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BIN/ecd-generate" --lines "$LINES" --rows "$WORK/rows.tsv" "$WORK/ecd.txt"
rows=$(wc -l <"$WORK/rows.tsv")
bytes=$(wc -c <"$WORK/ecd.txt")
# Both databases start from the same empty schema.
"$BIN/lalur-server" --database "$WORK/import.db" --check >/dev/null
cp "$WORK/import.db" "$WORK/shell.db"
now() { date +%s.%N; }
t0=$(now)
/usr/bin/time -f %M -o "$WORK/rss1" "$BIN/lalur-server" --database "$WORK/import.db" \
    --import-ecd "$WORK/ecd.txt" --company 01 >/dev/null
t1=$(now)
printf '.mode tabs\n.import %s LANCCONTABIL\n' "$WORK/rows.tsv" | sqlite3 "$WORK/shell.db"
t2=$(now)
stored=$(sqlite3 "$WORK/import.db" "SELECT COUNT(*) FROM LANCCONTABIL")
shell=$(sqlite3 "$WORK/shell.db" "SELECT COUNT(*) FROM LANCCONTABIL")
rm -f "$WORK"/shell.db*
# PostgreSQL, when its programs are here: a private cluster on a socket of its own, the import
# beside psql's \copy of the same rows into the same table of an empty schema.
pgline="  PostgreSQL: not measured (no initdb)"
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -n "$PGBIN" ] && [ -x "$PGBIN/initdb" ]; then
    as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
    PG=$WORK/pg
    mkdir -p "$PG"
    chmod 755 "$WORK"
    [ "$(id -u)" = 0 ] && chown postgres "$PG"
    as_pg "$PGBIN/initdb" -D "$PG/data" -U postgres -A trust --no-sync -E UTF8 >/dev/null
    as_pg "$PGBIN/pg_ctl" -D "$PG/data" -l "$PG/log" -o "-k $PG -c listen_addresses= -p 54329" -w start >/dev/null
    psql -q -h "$PG" -p 54329 -U postgres -c "CREATE DATABASE bench_import" -c "CREATE DATABASE bench_copy" postgres
    url() { echo "postgresql://postgres@localhost:54329/$1?host=$PG"; }
    "$BIN/lalur-server" --database "$(url bench_import)" --check >/dev/null
    "$BIN/lalur-server" --database "$(url bench_copy)" --check >/dev/null
    p0=$(now)
    "$BIN/lalur-server" --database "$(url bench_import)" --import-ecd "$WORK/ecd.txt" --company 01 >/dev/null
    p1=$(now)
    psql -q -h "$PG" -p 54329 -U postgres -c "\\copy LANCCONTABIL FROM '$WORK/rows.tsv'" bench_copy
    p2=$(now)
    as_pg "$PGBIN/pg_ctl" -D "$PG/data" -m fast -w stop >/dev/null
    pgline=$(python3 - "$p0" "$p1" "$p2" <<'PY'
import sys
a, b, c = map(float, sys.argv[1:])
print(f"  PostgreSQL: import {b - a:.2f} s, psql copy of the same rows (floor) {c - b:.2f} s, ratio {(b - a) / (c - b):.2f}x")
PY
)
fi
rm -f "$WORK/rows.tsv"
"$BIN/ecd-generate" --lines "$BIG" "$WORK/big.txt"
"$BIN/lalur-server" --database "$WORK/big.db" --check >/dev/null
/usr/bin/time -f %M -o "$WORK/rss5" "$BIN/lalur-server" --database "$WORK/big.db" \
    --import-ecd "$WORK/big.txt" --company 01 >/dev/null
bigrows=$(sqlite3 "$WORK/big.db" "SELECT COUNT(*) FROM LANCCONTABIL")
python3 - "$rows" "$bytes" "$t0" "$t1" "$t2" "$stored" "$shell" "$(cat "$WORK/rss1")" "$bigrows" "$(cat "$WORK/rss5")" <<'PY'
import sys
rows, size, t0, t1, t2, stored, shell, rss1, bigrows, rss5 = sys.argv[1:]
imp, sh = float(t1) - float(t0), float(t2) - float(t1)
print(f"ECD import, {int(rows):,} I250 lines ({int(size) / 1e6:.0f} MB), SQLite:")
print(f"  lalur-server --import-ecd   {imp:7.2f} s  {int(rows) / imp:9,.0f} rows/s  ({int(stored):,} rows stored)")
print(f"  sqlite3 .import (floor)     {sh:7.2f} s  {int(rows) / sh:9,.0f} rows/s  ({int(shell):,} rows)")
print(f"  ratio                       {imp / sh:7.2f}x  (target <= 1.5x)")
print(f"  resident memory, {int(rows):,} lines: {int(rss1) / 1024:.0f} MB; {int(bigrows):,} lines: "
      f"{int(rss5) / 1024:.0f} MB  (target < 200 MB)")
PY
echo "$pgline"
