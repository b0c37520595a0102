#!/usr/bin/env bash
# CPU of the installer standing idle (nothing on screen changing): headless,
# and in a real window on a virtual X display (Xvfb). Each figure is the CPU
# time of a long run less that of a short one, over the wall time between
# them (so start-up and shut-down cancel out), as a share of one core; runs
# alternate headless and window, and the medians are printed with their
# spread and the goal (the window at most 1.5 x headless).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
build="${BUILD_DIR:-$root/build}"
app="$build/skyloft-installer"
rounds="${ROUNDS:-3}"
short="${SHORT_FRAMES:-72}"
long="${LONG_FRAMES:-432}"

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

python3 - "$app" "$work" "$display" "$rounds" "$short" "$long" <<'PY'
import os, resource, statistics, subprocess, sys, time
app, work, display, rounds, short, long_ = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])

def run(frames, window):
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    if window:
        env["DISPLAY"] = display
        args = [app, "run", "--frames", str(frames)]
    else:
        env.pop("DISPLAY", None)
        args = [app, "run", "--headless", "--frames", str(frames)]
    data = os.path.join(work, "data-%s" % ("window" if window else "headless"))
    os.makedirs(data, exist_ok=True)
    args += ["--data", data]
    t0 = time.monotonic()
    p = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out, _ = p.communicate()
    wall = time.monotonic() - t0
    if p.returncode != 0:
        sys.exit("render_idle_cpu: the installer failed:\n" + out)
    if window and "headless" in out:
        sys.exit("render_idle_cpu: the installer did not open a window:\n" + out)
    return wall

def cpu_of(frames, window):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    wall = run(frames, window)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), wall

def idle_share(window):
    c1, w1 = cpu_of(short, window)
    c2, w2 = cpu_of(long_, window)
    return 100.0 * (c2 - c1) / (w2 - w1)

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
PY
