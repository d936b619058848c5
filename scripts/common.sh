# Shared by the scripts: install what is missing, then configure and build; and, for the scripts that
# check the program, failing with a message and waiting for something with a deadline. Sourced, not run.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TARVANE_BUILD_DIR:-$repo_root/build}

# Debian packages that building and running the program need; scripts/run installs only these.
program_packages=(
    cmake g++ make
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # The tables reader's CSV parser.
    libcsv-dev
    # Student's t quantiles for confidence intervals (Boost.Math) and exact sums for correctly rounded
    # results (Boost.Multiprecision, in libboost-dev); both header-only.
    libboost-math-dev libboost-dev
    # The command line's forest plot as SVG (combine --plot).
    qt6-svg-dev
    # The calculators' type, DejaVu Sans Condensed, and the narrow sans their fields take for the largest
    # numbers, Nimbus Sans Narrow; the program falls back to a plain sans.
    fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35
)

# Debian packages the build and the test suite need: the program's, and the tools of the tests.
required_packages=(
    "${program_packages[@]}"
    pkg-config
    clang libclang-rt-14-dev llvm
    # The check that the C++ sources keep .clang-format's layout (scripts/format --check).
    clang-format
    poppler-utils xvfb xauth xdotool imagemagick xclip x11-utils
    # scripts/realdisplay-look: a desktop's dark Qt style (GNOME's Adwaita-Dark) and a window manager that
    # frames windows with a title bar.
    adwaita-qt6 openbox
    # scripts/screenreader-test: a session bus, the accessibility bus and registry, and an AT-SPI client.
    dbus-daemon at-spi2-core python3-pyatspi
    desktop-file-utils appstream lintian man-db
)

# With apt_log set, apt-get's output goes to that file instead of the terminal.
apt_log=

install_missing_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    if [ -n "$apt_log" ]; then
        {
            "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
                "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
                    "${missing[@]}"
        } >>"$apt_log" 2>&1 || {
            echo "Installing failed; the whole log is $apt_log. Its end:" >&2
            tail -n 20 "$apt_log" >&2
            return 1
        }
        return 0
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# With target names, builds only those (scripts/run needs the program alone); without, builds everything.
configure_and_build() {
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo || return
    fi
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$build_dir" -j2 "${targets[@]}"
}

# As configure_and_build, with the whole output added to the file $1 only. One line shows the progress,
# kept up to date with the build's percentage on a terminal; a failure names the file and shows its end.
configure_and_build_quietly() {
    local log=$1
    shift
    if ! configure_and_build "$@" 2>&1 | tee -a "$log" | show_build_progress "$*"; then
        echo >&2
        echo "The build failed; the whole log is $log. Its end:" >&2
        tail -n 20 "$log" >&2
        return 1
    fi
    echo " done"
}

# Reads a build's output and shows "Building <what> ... 45%", rewritten in place on a terminal.
show_build_progress() {
    local line
    printf 'Building %s ...' "$1"
    [ -t 1 ] || {
        cat >/dev/null
        return 0
    }
    while IFS= read -r line; do
        [[ $line =~ ^\[\ *([0-9]+)%\] ]] && printf '\rBuilding %s ... %3d%%' "$1" "${BASH_REMATCH[1]}"
    done
    printf '\rBuilding %s ...     \rBuilding %s ...' "$1" "$1"
}

# Prints "<script>: FAIL: <message>" on standard error and ends the script. Inside $(...) it ends only the
# subshell, whose status then stops a script that runs with set -e.
fail() {
    echo "${0##*/}: FAIL: $*" >&2
    exit 1
}

# Runs COMMAND every tenth of a second until it succeeds or SECONDS have passed, and tries it once more at
# the deadline, so that a slow command still gets its last chance; returns its last status. Whatever the
# successful run prints is the output, so a command that finds something prints it only when it succeeds.
poll() {
    local seconds=$1 deadline
    shift
    deadline=$((${EPOCHREALTIME//[!0-9]/} + seconds * 1000000))
    until "$@"; do
        ((${EPOCHREALTIME//[!0-9]/} < deadline)) || {
            "$@"
            return
        }
        sleep 0.1
    done
}

# As poll, but fails with "FAILURE within SECONDS s" when COMMAND has not succeeded by then. FAILURE says
# what did not happen: wait_until "no window mapped" 10 window_mapped.
wait_until() {
    local failure=$1 seconds=$2
    shift 2
    poll "$seconds" "$@" || fail "$failure within $seconds s"
}
