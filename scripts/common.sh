# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
# Sourced, not run.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TARVANE_BUILD_DIR:-$repo_root/build}

# Debian packages the build and the test suite need.
required_packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # The tables reader's CSV parser.
    libcsv-dev
    clang libclang-rt-14-dev llvm
    poppler-utils xvfb xauth xdotool imagemagick xclip x11-utils
    # scripts/screenreader-test: a session bus, the accessibility bus and registry, and an AT-SPI client.
    dbus-daemon at-spi2-core python3-pyatspi
    desktop-file-utils appstream lintian man-db
    # The calculators' type, DejaVu Sans Condensed; the program falls back to a narrow or plain sans.
    fonts-dejavu-core fonts-dejavu-extra
)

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
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# With target names, builds only those (scripts/run needs the program alone); without, builds everything.
configure_and_build() {
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$build_dir" -j2 "${targets[@]}"
}
