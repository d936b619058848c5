# The start-up and clean-up that scripts/realdisplay-test, scripts/realdisplay-look, scripts/screenreader-test
# and scripts/screenshots share: install a build into a temporary prefix, start Xvfb on a free display (and a
# window manager if asked), start the installed program on it as from a plain X session or from a chosen
# desktop, find and focus its windows, and on exit stop what was started and remove the temporary files.
# Sourced, not run.
#
# The sourcing script sources scripts/common.sh first (fail, wait_until). Afterwards $work is the temporary
# folder, $program the installed program, $xvfb_pid, $wm_pid and $app_pid the processes started (app_pid is
# cleared by a script that has waited for the program itself), and $wait_seconds how long each wait for a
# window may take.

readonly wait_seconds=10

# A finished child stays a zombie until it is waited for, and kill -0 still finds a zombie.
alive() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}

work=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
    # Only what this script started, by process id.
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Installs the build directory $1 into $work/usr and sets $program.
install_build() {
    cmake --install "$1" --prefix "$work/usr" >"$work/install.log" 2>&1 || {
        cat "$work/install.log" >&2
        fail "cmake --install failed"
    }
    program=$work/usr/bin/tarvane
    [ -x "$program" ] || fail "the install did not put an executable at bin/tarvane"
}

# Starts Xvfb with one screen, 1440 x 900 unless a size such as 1024x600 is given, and exports its DISPLAY.
# Xvfb picks a free display itself and writes its number to the descriptor once it accepts clients.
start_xvfb() {
    local size=${1:-1440x900}
    : >"$work/display"
    # -noreset: by default the server resets when its last client leaves, and a program started in that
    # moment (right after a test program ends) cannot connect.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_until "Xvfb did not report a display" "$wait_seconds" xvfb_reported_display
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}
xvfb_reported_display() {
    alive "$xvfb_pid" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    [ -s "$work/display" ]
}

# Starts openbox, a window manager that frames windows with a title bar, on the display, and waits until it
# manages the screen.
start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_until "openbox did not take the screen" "$wait_seconds" window_manager_running
}
window_manager_running() {
    alive "$wm_pid" || fail "openbox did not start: $(cat "$work/openbox.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Stops the program, the window manager and the Xvfb that this script started, for a script that runs
# several sessions.
stop_session() {
    local pid
    for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    app_pid=
    wm_pid=
    xvfb_pid=
    return 0
}

# The environment that a desktop gives a Qt program, as NAME=value words in $desktop_env:
#   plain         no desktop: Qt's own choice, Fusion with its light palette;
#   adwaita-dark  GNOME with Debian's adwaita-qt6 dark style, as QT_STYLE_OVERRIDE=Adwaita-Dark sets it;
#   kde-dark      a KDE session with a Breeze Dark colour scheme in kdeglobals, read by Qt's own KDE platform
#                 theme (Debian 12 has no Qt 6 build of KDE's plasma-integration or of the Breeze style, so
#                 the theme falls back to Fusion with the scheme's dark palette, as KDE users get it).
use_desktop() {
    desktop_env=()
    case $1 in
    plain) ;;
    adwaita-dark)
        desktop_env=(XDG_CURRENT_DESKTOP=GNOME QT_STYLE_OVERRIDE=Adwaita-Dark)
        ;;
    kde-dark)
        mkdir -p "$work/kde-config"
        cat >"$work/kde-config/kdeglobals" <<'KDEGLOBALS'
[General]
ColorScheme=BreezeDark

[KDE]
widgetStyle=Breeze

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252

[Colors:View]
BackgroundAlternate=35,38,41
BackgroundNormal=27,30,32
ForegroundLink=29,153,243
ForegroundNormal=252,252,252
ForegroundVisited=155,89,182

[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=252,252,252
KDEGLOBALS
        desktop_env=(XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 QT_QPA_PLATFORMTHEME=kde
            XDG_CONFIG_HOME="$work/kde-config")
        ;;
    *) fail "no desktop named $1" ;;
    esac
}
desktop_env=()

# The command line prefix that runs a command as from a plain X session, or from the desktop chosen with
# use_desktop: no other desktop's platform theme, style or scale, so the dialogs' button order, the keys and
# the pictures are the same whoever runs it. Words NAME=value after it add to the environment. Qt wants a
# private runtime folder; the caller's may belong to another session. Sets $in_session.
session_command() {
    mkdir -p -m 700 "$work/runtime"
    in_session=(env -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME
        -u QT_STYLE_OVERRIDE -u KDE_SESSION_VERSION -u QT_SCALE_FACTOR XDG_RUNTIME_DIR="$work/runtime"
        QT_QPA_PLATFORM=xcb "${desktop_env[@]}")
}

# Starts the installed program that way, with the words NAME=value given here added to its environment;
# $app_pid is the program's own process. Its output goes to $work/app.log.
start_program() {
    session_command
    "${in_session[@]}" "$@" "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
}

# The visible windows of the program, one id a line.
program_windows() {
    xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true
}

# Prints the id of a visible window of the program with exactly this title; fails if the program ended.
# --all: a window must match both the process and the title (xdotool takes either by default).
program_window_titled() {
    local id
    alive "$app_pid" || fail "tarvane exited: $(cat "$work/app.log")"
    id=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && echo "$id"
}

# Prints the id of the program's visible window with exactly this title once it has mapped.
wait_for_window() {
    wait_until "no window titled \"$1\"" "$wait_seconds" program_window_titled "$1"
}

# Prints the id of a visible window of the program that is not among $1 (ids, one a line).
new_program_window() {
    local id
    id=$(program_windows | grep -vxF -f <(printf '%s\n' "$1") | head -n 1 || true)
    [ -n "$id" ] && echo "$id"
}

# Prints the id of a window of the program that was not among $1 once one maps; $2 says what failed
# otherwise ("Ctrl+V asked nothing"), and $3 how long to wait if not $wait_seconds.
wait_for_new_window() {
    wait_until "${2:-no new window}" "${3:-$wait_seconds}" new_program_window "$1"
}

# Gives the window $1 the keyboard: through the window manager when one runs, else directly. $2 names the
# window in the failure message.
focus() {
    if [ -n "$wm_pid" ]; then
        timeout 5 xdotool windowactivate --sync "$1" || fail "could not activate ${2:-window $1}"
    else
        timeout 5 xdotool windowfocus --sync "$1" || fail "could not give ${2:-window $1} the keyboard"
    fi
    sleep 0.3
}
