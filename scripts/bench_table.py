"""Turns the benchmark results of scripts/bench into one table (printed and written to
docs/performance.md). Each figure stands next to its anchor from the same run: the same work
done directly on the database (*_Direct beside *_Rpc), or a bare round trip on the same
transport (BM_EchoRoundTrip) for work that is calls to the server."""
import json, os, re, sys

out_dir, benches, doc = sys.argv[1], sys.argv[2].split(), sys.argv[3]
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

results, missing = {}, []
for b in benches:
    path = os.path.join(out_dir, b + ".json")
    if not os.path.exists(path):
        missing.append(b)
        continue
    with open(path) as f:
        data = json.load(f)
    for r in data.get("benchmarks", []):
        if r.get("run_type") == "aggregate":
            continue
        r["_program"] = b
        r["_seconds"] = r["real_time"] * UNIT[r.get("time_unit", "ns")]
        results[r["name"]] = r

def fmt(seconds):
    for unit, scale in (("s", 1), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return "%.3g %s" % (seconds / scale, unit)
    return "%.3g ns" % (seconds / 1e-9)

def threads(name):
    m = re.search(r"threads:(\d+)", name)
    return m.group(1) if m else "1"

def echo_anchor(n="1"):
    for name, r in results.items():
        if name.startswith("BM_EchoRoundTrip") and threads(name) == n:
            return name, r
    return None, None

rows = []
for name, r in results.items():
    anchor_name, anchor = None, None
    label = r.get("label", "")
    if label.startswith("anchor:"):
        # A figure that names its anchor: the same rows done the plainest way.
        anchor_name = label[len("anchor:"):]
        anchor = next((a for n, a in results.items() if n.startswith(anchor_name)), None)
    elif label == "anchor":
        continue  # shown beside the figures that name it
    elif "_Rpc" in name:
        anchor_name = name.replace("_Rpc", "_Direct")
        anchor = results.get(anchor_name)
    elif "_Direct" in name or name.startswith("BM_EchoRoundTrip"):
        continue  # shown as an anchor
    elif r.get("calls"):
        calls = r.get("calls")
        anchor_name, anchor = echo_anchor()
        if anchor is not None and calls:
            # The work against as many bare round trips as it made calls.
            anchor = dict(anchor, _seconds=anchor["_seconds"] * calls)
            anchor_name = "%d x %s" % (calls, anchor_name)
    elif name.startswith("BM_DecodeAdjustments"):
        # Reading the same rows from the wire text beside reading them from the database.
        anchor_name = "BM_Load10000_Direct"
        anchor = results.get(anchor_name)
    figure = fmt(r["_seconds"])
    if "peak_MB" in r:
        figure += " (peak %.0f MB)" % r["peak_MB"]
    if r.get("screen_share") is not None:
        figure += ", screen %.1f %%, +%.0f MiB" % (100 * r["screen_share"], r.get("rss_gain_mib", 0))
    if anchor is not None:
        rows.append((r["_program"], name, figure, anchor_name, fmt(anchor["_seconds"]), "%.2f" % (r["_seconds"] / anchor["_seconds"])))
    else:
        rows.append((r["_program"], name, figure, "—", "—", "—"))
for name, r in results.items():
    if name.startswith("BM_EchoRoundTrip"):
        rows.append((r["_program"], name + " (the anchor)", fmt(r["_seconds"]), "—", "—", "—"))

# Growth: the time of the largest size beside the smallest of the same benchmark, with the size
# ratio as the anchor (linear work grows as much as the size, constant work not at all).
def size_of(name):
    m = re.search(r"(?:items:|/)(\d+)(?=/|$)", name)
    return int(m.group(1)) if m else None

families = {}
for name, r in results.items():
    n = size_of(name)
    if n is not None:
        key = re.sub(r"(items:|/)%d(?=/|$)" % n, r"\1N", name, count=1)
        families.setdefault(key, []).append((n, r))
for key, members in families.items():
    if len(members) < 2:
        continue
    members.sort(key=lambda m: m[0])
    (n0, r0), (n1, r1) = members[0], members[-1]
    label = "growth %s, %d → %d" % (key, n0, n1)
    rows.append((r0["_program"], label, "%.2f×" % (r1["_seconds"] / r0["_seconds"]), "size", "%.0f×" % (n1 / n0),
                 "%.2f" % ((r1["_seconds"] / r0["_seconds"]) / (n1 / n0))))

load_path = os.path.join(out_dir, "load.log")
if os.path.exists(load_path):
    for line in open(load_path, errors="replace"):
        m = re.match(r"\[load\] driver=(\S+) clients=(\d+) seconds=(\S+) calls=(\d+) sessions=(\d+) conflicts=(\d+) "
                     r"calls_per_s=(\S+) sessions_per_s=(\S+)", line)
        if not m:
            continue
        driver, clients, secs, calls, sessions, conflicts, cps, sps = m.groups()
        _, anchor = echo_anchor("8")
        figure = "%s calls/s, %s sessions/s (%s clients, %s s, %s conflicts)" % (cps, sps, clients, secs, conflicts)
        if anchor is not None:
            bare = 1 / anchor["_seconds"]  # real time per call of all 8 threads together
            rows.append(("load test", "16 clients, " + driver, figure, "bare round trip, 8 threads",
                         "%.0f calls/s" % bare, "%.3f" % (float(cps) / bare)))
        else:
            rows.append(("load test", "16 clients, " + driver, figure, "—", "—", "—"))
else:
    missing.append("load test")
for b in missing:
    rows.append((b, "not run (missing or failed)", "—", "—", "—", "—"))

header = ("program", "benchmark", "figure", "anchor", "anchor figure", "ratio")
table = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
table += ["| " + " | ".join(r) + " |" for r in rows]
cores = os.cpu_count()
text = "\n".join(table)
print("cores: %d" % cores)
print(text)

with open(doc, "w") as f:
    f.write("""# Performance

`scripts/bench` builds the tree (RelWithDebInfo), runs every benchmark program of `bench/` and
the long load test (`LALUR_LONG=1`), and writes this page. Each figure stands next to an anchor
measured in the same run on the same machine, so the ratio says what our layers cost, not how
fast the machine is: a server call beside the same work done directly on the database
(`*_Direct`), and work made of server calls beside as many bare round trips on the same
transport (`BM_EchoRoundTrip`, a server that only echoes); block M's export and check (`bench_ecf`,
10,000 adjustments, 30,000 account lines, 300,000 linked entries on SQLite, with the process's
peak memory) beside the raw SELECT of the same rows. The load test's rate stands beside the
bare round-trip rate with 8 threads. Times are wall-clock per iteration. A benchmark that is
missing or failed says so in the table.

The linking rows (`bench_autolink`) also give the screen's share of the time (everything but
the server calls) and the memory the screen's process gained while linking. A `growth` row sets
the largest size of a benchmark beside its smallest, with the size ratio as the anchor: a ratio
near 1 is linear work, near 0 constant. `BM_DecodeAdjustments` (JSON text to a packet) stands
beside reading the same 10,000 rows straight from the database (`BM_Load10000_Direct`).

Machine: %d cores.

""" % cores)
    f.write(text + "\n")
