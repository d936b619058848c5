# The start-up and clean-up that scripts/realdisplay-test and scripts/screenshots share: install a build
# into a temporary prefix, start Xvfb on a free display, start the installed program on it as from a plain
# X session, and on exit stop what was started and remove the temporary files. Sourced, not run.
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

# Starts Xvfb with one 1440 x 900 screen and exports its DISPLAY. Xvfb picks a free display itself and
# writes its number to the descriptor once it accepts clients.
start_xvfb() {
    local i
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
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

# Starts the installed program as from a plain X session: no desktop's platform theme or style, so the
# dialogs' button order, the keys and the pictures are the same whoever runs it. Qt wants a private runtime
# folder; the caller's may belong to another session. Its output goes to $work/app.log.
start_program() {
    mkdir -m 700 "$work/runtime"
    env -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
        XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
}
