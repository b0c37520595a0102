#!/usr/bin/env bash
# CPU of the installer standing idle (nothing on screen changing): headless,
# and in a real window on a virtual X display (Xvfb). Each figure is the time
# its threads spent on a CPU over some seconds after start-up has settled, as
# a share of one core; runs alternate headless and window, and the medians
# are printed with their spread and the goal (the window at most 1.5 x
# headless), and the ratio goes to the table of figures (lib/figures.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib/figures.sh
. "$here/lib/figures.sh"
root="$here/.."
build="${BUILD_DIR:-$root/build}"
app="$build/skyloft-installer"
rounds="${ROUNDS:-3}"
settle="${SETTLE_SECONDS:-2}"
measure="${MEASURE_SECONDS:-6}"

what="CPU of the app idle in a real window vs headless"
goal="<= 1.5 x"
not_measured() {  # why
  report_figure "$what" "not measured ($1)" "$goal" missed
}

if ! command -v Xvfb >/dev/null; then
  echo "render_idle_cpu: skipped, Xvfb is not installed (apt-get install xvfb)" >&2
  not_measured "Xvfb missing"
  exit 0
fi
if [ ! -x "$app" ]; then
  echo "render_idle_cpu: build $app first" >&2
  not_measured "the installer is not built"
  exit 1
fi

work="$(mktemp -d)"
display=""
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number, and Xvfb on it.
for n in $(seq 87 120); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
if [ -z "$display" ]; then
  echo "render_idle_cpu: no free X display" >&2
  not_measured "no free X display"
  exit 1
fi
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
  echo "render_idle_cpu: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  not_measured "Xvfb did not start"
  exit 1
fi

# The measuring leaves "measured<TAB>met|missed" (or "not measured<TAB>why") in
# $work/figure for the table.
status=0
python3 - "$app" "$work" "$display" "$rounds" "$settle" "$measure" <<'PY' || status=$?
import glob, os, statistics, subprocess, sys, time
app, work, display = sys.argv[1], sys.argv[2], sys.argv[3]
rounds, settle, measure = int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])

def fail(why, detail):
    with open(os.path.join(work, "figure"), "w") as fh:
        fh.write("not measured\t%s\n" % why)
    sys.exit("render_idle_cpu: %s:\n%s" % (why, detail))

def cpu_ns(pid):
    # Time on a CPU of every thread of the process, in nanoseconds.
    total = 0
    for f in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(f) as fh:
                total += int(fh.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total

def idle_share(window):
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    args = [app, "run"]
    if window:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
        args.append("--headless")
    frames = int(72 * (settle + measure + 1))
    data = os.path.join(work, "data-%s" % ("window" if window else "headless"))
    os.makedirs(data, exist_ok=True)
    args += ["--frames", str(frames), "--data", data]
    p = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    time.sleep(settle)  # start-up over, the first screen standing still
    c1, t1 = cpu_ns(p.pid), time.monotonic()
    time.sleep(measure)
    c2, t2 = cpu_ns(p.pid), time.monotonic()
    out, _ = p.communicate()
    if p.returncode != 0:
        fail("the installer failed", out)
    if window and "running headless" in out:
        fail("the installer did not open a window", out)
    return 100.0 * (c2 - c1) / 1e9 / (t2 - t1)

figures = {"headless": [], "window": []}
for _ in range(rounds):
    for kind in ("headless", "window"):
        figures[kind].append(idle_share(kind == "window"))
h = statistics.median(figures["headless"])
w = statistics.median(figures["window"])
def spread(v):
    return "%.2f-%.2f" % (min(v), max(v))
print("idle CPU, headless: %.2f %% of a core (median of %d, spread %s)" % (h, rounds, spread(figures["headless"])))
print("idle CPU, window (Xvfb): %.2f %% of a core (median of %d, spread %s)" % (w, rounds, spread(figures["window"])))
ratio = w / h if h > 0 else float("inf")
print("idle CPU, window / headless: %.2f x (goal: at most 1.5 x)" % ratio)
# Each round's own ratio, for the spread.
ratios = [wr / hr if hr > 0 else float("inf") for hr, wr in zip(figures["headless"], figures["window"])]
with open(os.path.join(work, "figure"), "w") as fh:
    fh.write("%.2f x (window %.2f %%, headless %.2f %%; rounds %s)\t%s\n" % (
        ratio, w, h, spread(ratios), "met" if w <= 1.5 * h else "missed"))
PY

if [ -s "$work/figure" ]; then
  IFS=$'\t' read -r measured verdict <"$work/figure"
  if [ "$measured" = "not measured" ]; then
    not_measured "$verdict"
  else
    report_figure "$what" "$measured" "$goal" "$verdict"
  fi
else
  not_measured "the measuring failed"
fi
exit "$status"
