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

# libssl-dev: SHA-256 of the payloads a release pins (OpenSSL's EVP).
NATIVE_PACKAGES=(cmake make g++ zlib1g-dev libssl-dev googletest libgtest-dev pkg-config)
# ImageMagick's convert turns the screenshots (BMP) into PNG.
SCREENSHOT_PACKAGES=(imagemagick)

# Configures and builds the native tree in build/native.
build_native() {
    ensure_packages "${NATIVE_PACKAGES[@]}" || return 1
    cmake -S "$ZELVONA_ROOT" -B "$ZELVONA_ROOT/build/native" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        cmake --build "$ZELVONA_ROOT/build/native" -j"$(nproc)"
}

# Writes a sample of each product file below FOLDER ($2), from the product
# table as the package tool $1 prints it ("zelvona-package files": stored name
# and target folder, tab between, in build order): the database a text of
# about 4 MB, the ini file two lines, every other file random bytes.
write_sample_product() {
    local tool=$1 folder=$2 rows name target path
    rows=$("$tool" files) || return 1
    while IFS=$'\t' read -r name target; do
        path=$folder/${name//\\//}
        mkdir -p "$(dirname "$path")" || return 1
        case $name in
        *.fdb) head -c 3000000 /dev/urandom | base64 -w 76 ;;
        *.ini) printf '[Zelvona]\r\nAdatbazis=data\\Zelvona.fdb\r\n' ;;
        *) head -c 400000 /dev/urandom ;;
        esac >"$path" || return 1
    done <<<"$rows"
}

# Turns the screenshots NAME.bmp of folder $1 into $2/NAME.png, one NAME per
# further argument. A picture that is missing or cannot be converted is named
# with the reason, and the call then returns 1: a missing PNG is never silent.
screenshots_to_png() {
    local from=$1 to=$2 name reason failed=0
    shift 2
    if ! command -v convert >/dev/null; then
        log "no screenshot can be turned into PNG: ImageMagick's convert is missing (Debian package ${SCREENSHOT_PACKAGES[*]})"
        return 1
    fi
    for name in "$@"; do
        if [ ! -s "$from/$name.bmp" ]; then
            log "the screenshot $name was not taken (no $name.bmp; the program that takes it says why above)"
            failed=1
            continue
        fi
        if ! reason=$(convert "$from/$name.bmp" -strip "$to/$name.png" 2>&1) || [ ! -s "$to/$name.png" ]; then
            log "the screenshot $name could not be turned into PNG: ${reason:-convert wrote nothing}"
            rm -f "$to/$name.png"
            failed=1
            continue
        fi
        rm -f "$from/$name.bmp"
    done
    return $failed
}

# Appends "PART PASSED FAILED" to the results file named by $1.
record_result() { printf '%s %s %s\n' "$2" "$3" "$4" >>"$1"; }
