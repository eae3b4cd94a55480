# Sourced by ./run and ./test: installs the Debian packages that are missing
# and configures a build folder. Never fails where everything is present.
set -euo pipefail
ZK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

ZK_PACKAGES=(cmake ninja-build g++ clang libclang-rt-dev clang-format pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    qt6-base-dev libsdl2-dev librtmidi-dev
    pasmo libz80ex-dev libgme-dev libsndfile1-dev binutils-m68k-linux-gnu libunicorn-dev
    xvfb xauth parallel
    lintian appstream desktop-file-utils)

zk_install_missing() {
    local missing=()
    for p in "${ZK_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# zk_configure DIR [cmake options...]: the options apply also to an existing folder.
zk_configure() {
    local dir=$1; shift
    cmake -S "$ZK_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

# Parallel jobs of every build and test run (./test, tsan.sh, fuzz.sh):
# ZK_JOBS, or the machine's cores.
zk_jobs() { echo "${ZK_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }
