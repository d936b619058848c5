# The start-up and clean-up that scripts/realdisplay-test, scripts/realdisplay-look and scripts/screenshots
# share: install a build into a temporary prefix, start Xvfb on a free display, start the installed program
# on it as from a plain X session or from a chosen desktop, and on exit stop what was started and remove the
# temporary files. Sourced, not run.
#
# The sourcing script defines fail (prints its message and exits) and wait_tenths (how long each wait may
# take, in tenths of a second) first. Afterwards $work is the temporary folder, $program the installed
# program, $xvfb_pid and $app_pid the processes started (app_pid is cleared by a script that has waited
# for the program itself).

# A finished child stays a zombie until it is waited for, and kill -0 still finds a zombie.
alive() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    # Only what this script started, by process id.
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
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
    local size=${1:-1440x900} i
    : >"$work/display"
    # -noreset: by default the server resets when its last client leaves, and a program started in that
    # moment (right after a test program ends) cannot connect.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for ((i = 0; i < wait_tenths; i++)); do
        [ -s "$work/display" ] && break
        alive "$xvfb_pid" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not report a display within $((wait_tenths / 10)) s"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}

# Stops the program and the Xvfb that this script started, for a script that runs several sessions.
stop_session() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    app_pid=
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
