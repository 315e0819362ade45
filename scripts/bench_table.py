"""Turns the results of scripts/bench into docs/performance.md (and prints it).

Every end-to-end figure stands beside its floor measured in the same run (bench_floor): a raw
loopback TCP round trip, a one-row SQLite commit at each durability, the same rows read with
SQLite's own interface. The ratios come first, the times second. The generated part of the page
lies between the two bench markers; whatever else the page holds (sections of other programs)
is kept as it is."""
import datetime, json, os, re, subprocess, sys

out_dir, benches, doc = sys.argv[1], sys.argv[2].split(), sys.argv[3]
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
BEGIN, END = "<!-- bench:begin -->", "<!-- bench:end -->"

results, missing = {}, []
for b in benches:
    path = os.path.join(out_dir, b + ".json")
    if not os.path.exists(path):
        missing.append(b)
        continue
    with open(path) as f:
        data = json.load(f)
    for r in data.get("benchmarks", []):
        if r.get("run_type") == "aggregate" or r.get("error_occurred"):
            continue
        r["_program"] = b
        r["_seconds"] = r["real_time"] * UNIT[r.get("time_unit", "ns")]
        # The PostgreSQL run of a program names its figures "pg:"; the linking's PostgreSQL
        # runs are those of sync_normal:2.
        if b.endswith("_pg"):
            r["name"] = "pg:" + r["name"]
        results[r["name"]] = r


def fmt(seconds):
    for unit, scale in (("s", 1), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return "%.3g %s" % (seconds / scale, unit)
    return "%.3g ns" % (seconds / 1e-9)


def find(prefix):
    for name, r in results.items():
        if name.startswith(prefix):
            return r
    return None


rtt = find("BM_FloorRoundTrip")
commit = {"normal": find("BM_FloorCommit/full:0"), "full": find("BM_FloorCommit/full:1")}


def secs(r):
    return r["_seconds"] if r else None


# --- The targets: each figure over its floor -------------------------------------------------
targets = []  # (figure, ratio, target, time, floor time, floor made of)


def target(label, r, floor, made_of, goal, extra=""):
    if r is None or floor is None:
        targets.append((label, "not measured", goal, "—", "—", made_of))
        return None
    ratio = r["_seconds"] / floor
    targets.append((label, "%.2f×" % ratio, goal, fmt(r["_seconds"]) + extra, fmt(floor), made_of))
    return ratio


def linking_floor(r, commit_floor, what):
    """As many round trips and one-row commits as the linking made calls and write calls: those
    bench_autolink measured right before and after the run when it did, else bench_floor's."""
    if r is None:
        return None, "calls × round trip + write calls × one-row commit (%s)" % what
    trip = r.get("floor_rtt_s") or (rtt["_seconds"] if rtt else None)
    one = r.get("floor_commit_s") or (commit_floor["_seconds"] if commit_floor else None)
    if not trip or not one or trip < 0 or one < 0:
        return None, "calls × round trip + write calls × one-row commit (%s)" % what
    where = "beside the run" if r.get("floor_rtt_s") else "bench_floor"
    return (r["calls"] * trip + r["commits"] * one,
            "%d × %s + %d × %s (%s, %s)" % (r["calls"], fmt(trip), r["commits"], fmt(one), what, where))


def autolink(items, sync):
    return find("BM_AutoLink/items:%d/sync_normal:%d/" % (items, 1 if sync == "normal" else 0))


for sync, goal in (("normal", "≤ 3×"), ("full", "≤ 1.6×")):
    r = autolink(10000, sync)
    floor, made_of = linking_floor(r, commit[sync], sync)
    target("linking 10,000 items, %s durability" % sync, r, floor, made_of, goal,
           ", screen %.1f %%" % (100 * r["screen_share"]) if r else "")

# The server's profile while it linked (callgrind's dump of the linking alone). A part's cost is
# the sum of the calls made to its functions (callgrind_annotate's call arcs, inclusive), which
# counts each instruction once however the debug information splits a function.
PARTS = {
    "audit": [r"server::AuditScope::record\(", r"server::AuditScope::AuditScope\(", r"server::AuditScope::~AuditScope\(",
              r"server::AuditJournal::changed\("],
    "run": [r"server::Database::run\("],
    "sqlite_step": [r"sqlite3_step\b"],
    "bind": [r"QSqlQuery::bindValue\(int"],
    "wire": [r"rpc::wire::read\(simdjson"],
}


def read_profile(prefix):
    profile = {}
    dumps = sorted((f for f in os.listdir(out_dir) if re.match(re.escape(prefix) + r"\.callgrind\.\d+\.1$", f)),
                   key=lambda f: os.path.getmtime(os.path.join(out_dir, f)))
    log = os.path.join(out_dir, prefix + ".log")
    if not dumps or not os.path.exists(log):
        return profile
    text = subprocess.run(["callgrind_annotate", "--tree=calling", "--inclusive=yes", "--threshold=100",
                           os.path.join(out_dir, dumps[-1])], capture_output=True, text=True).stdout
    profile = dict.fromkeys(PARTS, 0)
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+) \([ \d.]+%\)\s+(>?)\s*(.*)$", line)
        if not m:
            continue
        cost, arc, what = int(m.group(1).replace(",", "")), m.group(2), m.group(3)
        if what.startswith("PROGRAM TOTALS"):
            profile["total"] = cost
        elif arc:
            for part, patterns in PARTS.items():
                if any(re.search(r"(?:^|[:\s])" + p, what) for p in patterns):
                    profile[part] += cost
    items = re.search(r"items:(\d+)", open(log, errors="replace").read())
    profile["items"] = int(items.group(1)) if items and profile.get("total") else 0
    return profile


profile = read_profile("server")
profile_pg = read_profile("server-pg")
if profile.get("items"):
    per_item = profile["total"] / profile["items"]
    targets.append(("server instructions per linked item (callgrind, %d items)" % profile["items"],
                    "%.2f M" % (per_item / 1e6), "≤ 0.8 M", "—", "—", "instructions, not time"))
    targets.append(("audit's share of them", "%.0f %%" % (100 * profile["audit"] / profile["total"]), "≤ 15 %",
                    "—", "—", "AuditScope and the journal"))
else:
    targets.append(("server instructions per linked item", "not measured", "≤ 0.8 M", "—", "—", "callgrind"))

# The same figures on PostgreSQL (a private cluster, run with fsync off), with its own commit.
pg_commit = find("BM_FloorCommitPostgres")
r = find("BM_AutoLink/items:10000/sync_normal:2/")
floor, made_of = linking_floor(r, pg_commit, "PostgreSQL")
target("PostgreSQL: linking 10,000 items", r, floor, made_of, "—",
       ", screen %.1f %%" % (100 * r["screen_share"]) if r else "")
if profile_pg.get("items"):
    targets.append(("PostgreSQL: server instructions per linked item (callgrind, %d items)" % profile_pg["items"],
                    "%.2f M" % (profile_pg["total"] / profile_pg["items"] / 1e6), "—", "—", "—",
                    "audit %.0f %% of them" % (100 * profile_pg["audit"] / profile_pg["total"])))
target("PostgreSQL: small call / raw round trip", find("pg:BM_SmallCall_Rpc/real_time/threads:1"),
       secs(find("pg:BM_SmallCall_Floor") or rtt), "one round trip, measured beside it (the call's own 3 statements "
       "each wait for PostgreSQL too)", "—")
target("PostgreSQL: load of 10,000 adjustments / the same rows read with libpq", find("pg:BM_Load10000_Rpc"),
       secs(find("pg:BM_Load10000_Floor")), "pg:BM_Load10000_Floor (libpq)", "—")
small, large = find("BM_AutoLink/items:1000/sync_normal:2/"), r
if small and large:
    targets.append(("PostgreSQL: growth 1,000 → 10,000 items", "%.2f×" % (large["_seconds"] / small["_seconds"]), "—",
                    "%s → %s" % (fmt(small["_seconds"]), fmt(large["_seconds"])), "10× the items",
                    "screen share at 10,000: %.1f %%" % (100 * large["screen_share"])))

# The small call's floor is measured by bench_server itself, right before the call.
small_floor = find("BM_SmallCall_Floor") or rtt
target("small call / raw round trip", find("BM_SmallCall_Rpc/real_time/threads:1"), secs(small_floor),
       "one round trip, measured beside it", "≤ 1.6×")
target("load of 10,000 adjustments / the same rows read with SQLite", find("BM_Load10000_Rpc"),
       secs(find("BM_Load10000_Floor")), "BM_Load10000_Floor (SQLite's C interface)", "≤ 1.5×")
for sync in ("normal", "full"):
    small, large = autolink(1000, sync), autolink(10000, sync)
    if small and large:
        growth = large["_seconds"] / small["_seconds"]
        targets.append(("growth 1,000 → 10,000 items, %s" % sync, "%.2f×" % growth, "≤ 10.5×",
                        "%s → %s" % (fmt(small["_seconds"]), fmt(large["_seconds"])), "10× the items",
                        "screen share at 10,000: %.1f %% (target < 12 %%)" % (100 * large["screen_share"])))

# --- Where the server's instructions go ------------------------------------------------------
costs = []
if profile.get("items"):
    total = profile["total"]
    n = profile["items"]
    step = profile.get("sqlite_step", 0)
    binds = profile.get("bind", 0)
    run = profile.get("run", 0)
    for label, v in (
            ("SQLite itself (sqlite3_step: the statements and the commits)", step),
            ("Qt Sql's binding of values (QSqlQuery::bindValue: a placeholder name built per value)", binds),
            ("Qt Sql's other work per statement (exec, the result's columns, reading values)",
             max(0.0, run - step - binds)),
            ("the audit (AuditScope, the journal), its statements included (they count in the rows above too)",
             profile.get("audit", 0)),
            ("reading the call's JSON (rpc::wire::read)", profile.get("wire", 0)),
    ):
        costs.append((label, "%.0f %%" % (100 * v / total), "%.0f k" % (v / n / 1e3)))
    costs.append(("all of the server", "100 %", "%.0f k" % (total / n / 1e3)))

# --- Every benchmark, beside the anchor of the same run --------------------------------------
rows = []
for name, r in results.items():
    if r["_program"] == "bench_floor":
        continue
    anchor_name, anchor = None, None
    label = r.get("label", "")
    if label.startswith("anchor:"):
        anchor_name = label[len("anchor:"):]
        anchor = find(anchor_name)
    elif label == "anchor" or "_Direct" in name or "_Floor" in name:
        continue
    elif "_Rpc" in name:
        anchor_name = name.replace("_Rpc", "_Direct")
        anchor = results.get(anchor_name)
    elif name.startswith("BM_DecodeAdjustments"):
        anchor_name = "BM_Load10000_Direct"
        anchor = results.get(anchor_name)
    figure = fmt(r["_seconds"])
    if "peak_MB" in r:
        figure += " (peak %.0f MB)" % r["peak_MB"]
    if r.get("screen_share") is not None:
        figure += ", screen %.1f %%, +%.0f MiB" % (100 * r["screen_share"], r.get("rss_gain_mib", 0))
    if anchor is not None:
        rows.append((r["_program"], name, figure, anchor_name, fmt(anchor["_seconds"]),
                     "%.2f" % (r["_seconds"] / anchor["_seconds"])))
    else:
        rows.append((r["_program"], name, figure, "—", "—", "—"))
for name, r in results.items():
    if r["_program"] == "bench_floor" or "_Floor" in name or "_Direct" in name:
        rows.append((r["_program"], name + " (floor or anchor)", fmt(r["_seconds"]), "—", "—", "—"))

load_path = os.path.join(out_dir, "load.log")
if os.path.exists(load_path):
    for line in open(load_path, errors="replace"):
        m = re.match(r"\[load\] driver=(\S+) clients=(\d+) seconds=(\S+) calls=(\d+) sessions=(\d+) conflicts=(\d+) "
                     r"calls_per_s=(\S+) sessions_per_s=(\S+)", line)
        if m:
            driver, clients, s, calls, sessions, conflicts, cps, sps = m.groups()
            rows.append(("load test", "%s clients, %s" % (clients, driver),
                         "%s calls/s, %s sessions/s (%s s, %s conflicts)" % (cps, sps, s, conflicts), "—", "—", "—"))
for b in missing:
    rows.append((b, "not run (missing or failed)", "—", "—", "—", "—"))


def table(header, body):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    return "\n".join(lines + ["| " + " | ".join(str(c) for c in r) + " |" for r in body])


def read(name):
    path = os.path.join(out_dir, name)
    return open(path).read().strip() if os.path.exists(path) else "?"


try:
    commit_id = subprocess.run(["git", "-C", root, "log", "-1", "--format=%h"], capture_output=True,
                               text=True).stdout.strip()
    dirty = subprocess.run(["git", "-C", root, "status", "--porcelain", "--untracked-files=no"],
                           capture_output=True, text=True).stdout.strip()
    if dirty:
        commit_id += " (with uncommitted changes)"
except OSError:
    commit_id = "?"

generated = "\n".join([
    BEGIN,
    "Run of %s UTC on commit %s; %d cores; load average (1, 5, 15 min) %s at the start and %s at the end."
    % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), commit_id, os.cpu_count(), read("loadavg.start"),
       read("loadavg.end")),
    "",
    "### Against the floor",
    "",
    table(("figure", "ratio to its floor", "target", "time", "floor", "the floor"), targets),
    "",
    "### Where the server's instructions go (linking, per item)",
    "",
    table(("part", "share", "instructions per item"), costs) if costs else "Not measured (no profile).",
    "",
    "### Every benchmark",
    "",
    table(("program", "benchmark", "figure", "anchor", "anchor figure", "ratio"), rows),
    END,
])
print(generated)

INTRO = """# Performance

`scripts/bench` builds the tree (RelWithDebInfo), runs every benchmark program of `bench/`, the
server under callgrind while it links 300 items, and the long load test (`LALUR_LONG=1`), and
writes the part of this page between the bench markers; the sections after it are kept.

The machine is shared and its speed drifts from one minute to the next, so each figure stands
beside its floor measured in the same run by `bench_floor`, the cost of the same work with none
of our layers: a round trip of a small message between two plain C++ sockets on loopback TCP
(`BM_FloorRoundTrip`), a one-row commit with SQLite's own interface in WAL mode at each
durability (`BM_FloorCommit`), and the rows a call reads, read with SQLite's own interface
(`BM_Load10000_Floor`). Linking an item costs 6 calls and 5 commits, so its floor is as many
round trips and commits. Instructions come from callgrind (the server's own, counted from the
first linked item to the last), which does not drift with the machine.

"""
old = open(doc).read() if os.path.exists(doc) else ""
if BEGIN in old and END in old:
    page = old[:old.index(BEGIN)] + generated + old[old.index(END) + len(END):]
else:
    page = INTRO + generated + "\n"
with open(doc, "w") as f:
    f.write(page)
