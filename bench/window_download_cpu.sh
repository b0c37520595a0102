#!/usr/bin/env bash
# What the window costs while the app downloads: the demo (its sample content
# served on loopback, every package downloaded, one paused and continued,
# the installs) played headless and in a window on a virtual X display
# (Xvfb), in alternating runs. Each figure is the CPU time of the whole
# process tree (every thread of the app, its server), not the main thread's,
# until the script is played; and the peak resident memory of the app in the
# window. The window as SDL's renderer would draw it (SKYLOFT_WINDOW_PATH=
# accelerated, OpenGL, here Mesa's llvmpipe) is measured beside it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib/figures.sh
. "$here/lib/figures.sh"
build="${BUILD_DIR:-$here/../build}"
app="$build/skyloft-installer"
rounds="${ROUNDS:-2}"
what="CPU of a download in a window vs headless, whole process"
goal="<= 2 x, window < 80 MiB"
command -v Xvfb >/dev/null || { report_figure "$what" "not measured (Xvfb missing)" "$goal" missed; exit 0; }
[ -x "$app" ] || { echo "window_download_cpu: build $app first" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
display=""
for n in $(seq 121 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { report_figure "$what" "not measured (no free X display)" "$goal" missed; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

python3 - "$app" "$work" "$display" "$rounds" <<'PY' > "$work/figure"
import glob, os, resource, statistics, subprocess, sys, time
app, work, display, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
tick = os.sysconf("SC_CLK_TCK")

def tree(pid):
    kids = {}
    for st in glob.glob("/proc/[0-9]*/stat"):
        try:
            f = open(st).read()
            kids.setdefault(int(f[f.rindex(")") + 2:].split()[1]), []).append(int(f.split()[0]))
        except (OSError, ValueError, IndexError):
            pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += kids.get(p, [])
    return out

def cpu_and_rss(pids):
    c, m = 0.0, 0.0
    for p in pids:
        try:
            f = open("/proc/%d/stat" % p).read()
            r = f[f.rindex(")") + 2:].split()
            c += (int(r[11]) + int(r[12])) / tick
            for line in open("/proc/%d/status" % p):
                if line.startswith("VmHWM"):
                    m = max(m, int(line.split()[1]) / 1024)
        except (OSError, ValueError, IndexError):
            pass
    return c, m

def one(kind):
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    args = [app, "demo", "--work", os.path.join(work, "demo-" + kind)]
    if kind == "headless":
        env.pop("DISPLAY", None)
        args.append("--headless")
    else:
        env["DISPLAY"] = display
        if kind == "accelerated":
            env["SKYLOFT_WINDOW_PATH"] = "accelerated"
    log = os.path.join(work, kind + ".log")
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.Popen(args, env=env, stdout=open(log, "w"), stderr=subprocess.STDOUT, start_new_session=True)
    seen = (0.0, 0.0)
    # In a window the demo stays once played: measured up to there.
    while p.poll() is None:
        time.sleep(0.1)
        seen = cpu_and_rss(tree(p.pid))
        if "the window stays until it is closed" in open(log).read():
            break
    if p.poll() is None:
        os.killpg(p.pid, 15)
    p.wait()
    if kind == "headless":
        r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
        seen = (r1.ru_utime + r1.ru_stime - r0.ru_utime - r0.ru_stime, seen[1])
    return seen

runs = {"headless": [], "window": [], "accelerated": []}
for _ in range(rounds):
    for kind in runs:
        runs[kind].append(one(kind))
med = {k: statistics.median(c for c, _ in v) for k, v in runs.items()}
rss = {k: max(m for _, m in v) for k, v in runs.items()}
for k in runs:
    sys.stderr.write("demo %-11s CPU %.2f s (median of %d, %s)%s\n" % (
        k, med[k], rounds, ", ".join("%.2f" % c for c, _ in runs[k]),
        "" if k == "headless" else ", peak RSS %.1f MiB" % rss[k]))
ratios = [w[0] / h[0] for h, w in zip(runs["headless"], runs["window"]) if h[0] > 0]
ratio = med["window"] / med["headless"]
met = ratio <= 2 and rss["window"] < 80
print("%.2f x, %.1f MiB (window %.2f s, headless %.2f s; rounds %.2f-%.2f; SDL's OpenGL renderer %.2f x, %.0f MiB)\t%s" % (
    ratio, rss["window"], med["window"], med["headless"], min(ratios), max(ratios),
    med["accelerated"] / med["headless"], rss["accelerated"], "met" if met else "missed"))
PY
IFS=$'\t' read -r measured verdict <"$work/figure"
report_figure "$what" "$measured" "$goal" "$verdict"
