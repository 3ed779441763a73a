# Shared helpers for run.sh, test.sh and their parts. Source, don't run.

ZELVONA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ZELVONA_ROOT

log() { printf '== %s\n' "$*" >&2; }

# Installs the Debian packages that are missing; runs apt-get update once first.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing: ${missing[*]}"
    if [ -z "${ZELVONA_APT_UPDATED:-}" ]; then
        apt-get update -qq >&2 || return 1
        export ZELVONA_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

NATIVE_PACKAGES=(cmake make g++ zlib1g-dev googletest libgtest-dev pkg-config)

# Configures and builds the native tree in build/native.
build_native() {
    ensure_packages "${NATIVE_PACKAGES[@]}" || return 1
    cmake -S "$ZELVONA_ROOT" -B "$ZELVONA_ROOT/build/native" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        cmake --build "$ZELVONA_ROOT/build/native" -j"$(nproc)"
}

# Appends "PART PASSED FAILED" to the results file named by $1.
record_result() { printf '%s %s %s\n' "$2" "$3" "$4" >>"$1"; }
