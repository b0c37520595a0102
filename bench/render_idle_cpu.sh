#!/usr/bin/env bash
# CPU of the installer standing idle (nothing on screen changing): headless,
# and in a real window on a virtual X display (Xvfb). Each figure is the time
# its threads spent on a CPU over some seconds after start-up has settled, as
# a share of one core; runs alternate headless and window, and the medians
# are printed with their spread and the goal (the window at most 1.5 x
# headless).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
build="${BUILD_DIR:-$root/build}"
app="$build/skyloft-installer"
rounds="${ROUNDS:-3}"
settle="${SETTLE_SECONDS:-2}"
measure="${MEASURE_SECONDS:-6}"

if ! command -v Xvfb >/dev/null; then
  echo "render_idle_cpu: skipped, Xvfb is not installed (apt-get install xvfb)" >&2
  exit 0
fi
[ -x "$app" ] || { echo "render_idle_cpu: build $app first" >&2; exit 1; }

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
[ -n "$display" ] || { echo "render_idle_cpu: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

python3 - "$app" "$work" "$display" "$rounds" "$settle" "$measure" <<'PY'
import glob, os, statistics, subprocess, sys, time
app, work, display = sys.argv[1], sys.argv[2], sys.argv[3]
rounds, settle, measure = int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])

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
        sys.exit("render_idle_cpu: the installer failed:\n" + out)
    if window and "running headless" in out:
        sys.exit("render_idle_cpu: the installer did not open a window:\n" + out)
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
print("idle CPU, window / headless: %.2f x (goal: at most 1.5 x)" % (w / h if h > 0 else float("inf")))
PY
