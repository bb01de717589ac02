#!/usr/bin/env bash
# Starts the built Standalone with a fresh HOME on the X display it is given (run under xvfb-run),
# drives it with xdotool and saves screenshots into the output folder for a person to look at.
# It checks structure, never pixels against golden files:
#   - the editor starts black and is not black once the cover has faded;
#   - the window keeps the ratio A = 2000 / (2000 / prop + 68) of its front panel proportion
#     (prop = width / panel height, both measured) and its preset bar is W - P high;
#   - the input meter shows its BYPASS text (no audio device, so the host is stopped);
#   - the gear opens the settings panel, "MouseWheel (MW)" switches preference 7's file to "ON",
#     and the gear closes the panel again.
set -euo pipefail
app="$1"
out="$2"
mkdir -p "$out"
rm -f "$out"/*.png
home=$(mktemp -d)
export HOME="$home"
cleanup() { [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

"$app" > "$out/standalone.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 1 300); do
    win=$(xdotool search --onlyvisible --name "^VEXO Ostrel 15$" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.05
done
[ -n "$win" ] || fail "no window"

# The first capture that succeeds, as early as possible.
for _ in $(seq 1 100); do
    import -window "$win" "$out/1_first.png" 2>/dev/null && break
    sleep 0.02
done
sleep 2.5
import -window "$win" "$out/2_faded_in.png"

eval "$(xdotool getwindowgeometry --shell "$win")"
# JUCE's standalone window: a 4-pixel border, a 26-pixel title bar and the 30-pixel notification
# "Audio input is muted" above the editor.
ex=4; ey=60; ew=$((WIDTH - 8)); eh=$((HEIGHT - 64))
echo "window ${WIDTH}x${HEIGHT}, editor ${ew}x${eh}"
[ "$ew" -eq 1056 ] || fail "editor width $ew is not 55 % of the 1920-pixel screen"

mean() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
first=$(mean "$out/1_first.png" "${ew}x${eh}+${ex}+${ey}")
# The front panel's first OpenGL frame waits for the renderer's shaders to compile: on a loaded
# machine with software OpenGL (and a sanitizer build) that takes seconds. Each wait below looks
# again every half second until what it waits for shows, for at most two minutes (a limit only a
# fault reaches).
late=$(mean "$out/2_faded_in.png" "${ew}x${eh}+${ex}+${ey}")
for attempt in $(seq 1 240); do
    awk -v b="$late" 'BEGIN { exit !(b > 0.02) }' && break
    sleep 0.5
    import -window "$win" "$out/2_faded_in.png"
    late=$(mean "$out/2_faded_in.png" "${ew}x${eh}+${ex}+${ey}")
done
echo "mean grey of the editor: first $first, faded in $late"
awk -v a="$first" -v b="$late" 'BEGIN { exit !(a < b && b > 0.02) }' || fail "the editor did not fade in from black"

# The front panel starts at its one-pixel grey top line (0x555555): find it in a column of the bar.
col=$((ex + ew * 45 / 100))
bar=$(convert "$out/2_faded_in.png" -crop "1x${eh}+${col}+${ey}" +repage txt:- \
      | awk -F'[,:]' '/#555555/ && f == "" { f = $2 } END { print f }')
[ -n "$bar" ] || fail "no front panel top line found"
panel=$((eh - bar))
echo "preset bar ${bar} px, front panel ${panel} px"
awk -v w="$ew" -v h="$eh" -v p="$panel" 'BEGIN {
        prop = w / p; a = 2000 / (2000 / prop + 68);
        printf "proportion %.4f, ratio %.4f, window ratio %.4f\n", prop, a, w / h;
        exit !(w / h > a * 0.99 && w / h < a * 1.01) }' || fail "the window does not keep ratio A"

# The input meter: top half of the meter strip, x = round(0.55 W) - B, width round(0.45 W) - 2B.
mx=$(( (ew * 55 + 50) / 100 - bar )); mw=$(( (ew * 45 + 50) / 100 - 2 * bar ))
# On a loaded machine the meter's first paint can come late.
meter_image="$out/2_faded_in.png"
for attempt in $(seq 1 240); do
    bright=$(convert "$meter_image" -crop "${mw}x$((bar / 2))+$((ex + mx))+${ey}" +repage \
             -colorspace Gray -threshold 40% -format '%[fx:mean]' info:)
    awk -v v="$bright" 'BEGIN { exit !(v > 0.003) }' && break
    sleep 0.5
    meter_image="$out/2b_meter_again.png"
    import -window "$win" "$meter_image"
done
echo "bright share of the input meter: $bright"
awk -v v="$bright" 'BEGIN { exit !(v > 0.003) }' || fail "no BYPASS text in the input meter"

# The gear is the square (W - B, 0, B, B) of the bar.
gx=$((ex + ew - bar / 2)); gy=$((ey + bar / 2))
xdotool mousemove --window "$win" "$gx" "$gy" click 1
sleep 0.8
import -window "$win" "$out/3_settings_open.png"
meter_after=$(convert "$out/3_settings_open.png" -crop "${mw}x$((bar / 2))+$((ex + mx))+${ey}" +repage \
              -colorspace Gray -threshold 40% -format '%[fx:mean]' info:)
echo "bright share where the meter was, settings open: $meter_after"

# "MouseWheel (MW)": column 0.27, row 0 of the panel, which ends at E = round(0.486 W) + F.
F=$(( (ew * 514 + 500) / 1000 - 2 * bar )); E=$(( (ew * 486 + 500) / 1000 + F ))
px=$((E - F)); tx=$((ex + px + (F * 27 + 50) / 100 + bar / 5)); ty=$((ey + bar / 5))
pref="$HOME/.config/VEXO Audio/VEXO Ostrel 15/Preferences/MouseWheel.txt"
# The settings panel slides in on the message thread, which the panel's OpenGL frames share: on a
# loaded machine the slide can outlast the wait, and a click before it ends misses the toggle.
# A click that toggled nothing leaves no file, so it is safe to click again; a click that did toggle
# may write its file late on a loaded machine, so each click waits up to 30 s for it before the next.
value=""
for attempt in $(seq 1 4); do
    xdotool mousemove --window "$win" "$tx" "$ty" click 1
    for wait in $(seq 1 60); do
        sleep 0.5
        value=$(cat "$pref" 2>/dev/null || true)
        [ -n "$value" ] && break
    done
    [ -n "$value" ] && break
done
import -window "$win" "$out/4_mousewheel_on.png"
echo "MouseWheel.txt holds '$value'"
[ "$value" = "ON" ] || fail "preference 7 was not switched on"

xdotool mousemove --window "$win" "$gx" "$gy" click 1
# The panel slides out on the message thread: looked at again until the meter shows.
for attempt in $(seq 1 240); do
    sleep 0.5
    import -window "$win" "$out/5_settings_closed.png"
    meter_closed=$(convert "$out/5_settings_closed.png" -crop "${mw}x$((bar / 2))+$((ex + mx))+${ey}" +repage \
                   -colorspace Gray -threshold 40% -format '%[fx:mean]' info:)
    awk -v v="$meter_closed" 'BEGIN { exit !(v > 0.003) }' && break
done
echo "bright share of the input meter, settings closed: $meter_closed"
awk -v v="$meter_closed" 'BEGIN { exit !(v > 0.003) }' || fail "the meter did not come back"

# Idle CPU of the open editor over 10 s (utime + stime of the process, in clock ticks).
# The name field "(VEXO Ostrel 15)" holds blanks: the fields are counted after it.
cpu_ticks() { sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
t0=$(cpu_ticks)
sleep 10
t1=$(cpu_ticks)
hz=$(getconf CLK_TCK)
awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN { printf "idle CPU: %.2f %% of one core\n", 100 * (b - a) / hz / 10 }'
echo "screenshots in $out"
echo "1 passed, 0 failed"
