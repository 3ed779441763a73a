# Running the Windows builds under Wine: packages, the 32-bit probe, throwaway
# prefixes, a headless X server and clean-up. Source it after common.sh; used
# by test-windows.sh, the end-to-end tests and run.sh.
#
# Which build runs: ZELVONA_WIN_BUILD = win32 | win64 | all (default all).
#   win32  the shipped 32-bit program (build/win-i686) in a WoW64 prefix;
#   win64  the 64-bit twin (build/win-x86_64) under wine64;
#   all    both where this machine runs 32-bit code, else the twin only.
# A machine that cannot run 32-bit code is never an error: win32 then falls
# back to the twin, with a line in the log.
#
# Functions
#   wine_ensure_packages       installs the toolchains, Wine, Xvfb and fonts, and
#                              generates the hu_HU.UTF-8 locale Wine needs for
#                              code page 1250 and accented file names
#   wine_runs_32bit            0 when 32-bit Windows code runs here (kernel probe,
#                              then wine32:i386 installed, then a tiny i686 program
#                              run under Wine); the answer is cached in
#                              ZELVONA_WIN32_RUNS=yes|no
#   wine_selected_builds       prints the builds to run (win32 and/or win64),
#                              one per line, from ZELVONA_WIN_BUILD and the probe
#   wine_build_dir BUILD       build/win-i686 or build/win-x86_64 (absolute;
#                              ZELVONA_WIN_BUILD_PREFIX replaces "<root>/build/win-")
#   wine_toolchain BUILD       the CMake toolchain file of BUILD
#   wine_build BUILD [DIR]     configures and builds BUILD (tests on) in DIR
#                              (default wine_build_dir), going on past failures
#   wine_prefix_new [WINVER]   makes a fresh WINEPREFIX under a temporary folder
#                              and boots it (exports WINEPREFIX, WINEDEBUG=-all;
#                              Wine runs with LANG=hu_HU.UTF-8); WINVER e.g. win10, win7,
#                              winxp64 (default: Wine's own). The prefix has a second
#                              disk, D:, as many office PCs do, and a small one
#                              (see wine_small_drive_mount)
#   wine_prefix_drop           ends the prefix's processes (wineserver -k),
#                              unmounts its small drive and removes it
#   wine_small_drive_mount     gives the prefix S:, a tmpfs of a few MiB that a
#                              test may fill to the brim (a full disk); exports
#                              ZELVONA_SMALL_DRIVE=s: or, where it cannot be
#                              mounted (not root), ZELVONA_SMALL_DRIVE_MISSING
#                              with the reason. A drive left mounted by a run
#                              that was killed is unmounted by the next one
#   wine_run EXE [ARGS...]     runs a Windows program in the prefix, returns its
#                              exit status; WINE_TIMEOUT (seconds, default 600)
#                              bounds it. Like wine_cmd, it passes on Wine's
#                              standard error without the notice that Z:'s label
#                              cannot be read (WINE_Z_LABEL_NOTICE)
#   wine_loader                the loader that runs Windows programs here: `wine`,
#                              or the 64-bit loader ($WINE_LOADER64) by its path
#                              where 32-bit code does not run
#   wine_cmd PROGRAM [ARGS...] runs a Windows program or one of Wine's own
#                              (wineboot, regedit, reg, winepath) with that loader,
#                              in the Hungarian environment
#   wine_keep_desktop DIR      starts the desktop keeper of the build in DIR
#                              (tests/windows/zelvona_test_desktopkeeper.exe) in the
#                              prefix and waits until it holds the desktop, so that
#                              Wine never closes the desktop shell while tests run
#                              (see the helper); needs the X server first
#   xvfb_start                 starts Xvfb on a free display, exports DISPLAY
#   xvfb_stop                  stops that Xvfb, by its process id
#   wine_cleanup               wine_prefix_drop + xvfb_stop; safe to call twice
#                              (put it in an EXIT trap)

: "${ZELVONA_ROOT:?source common.sh first}"

# g++: the setup's artwork is drawn at build time by a generator built for
# this machine (setup/entry/CMakeLists.txt).
WINE_PACKAGES=(cmake make g++ g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    googletest wine wine64 xvfb xauth fonts-wine)

# A 236-byte i386 Linux program that exits with status 42: the kernel runs it
# only where 32-bit code runs at all.
WINE_I386_PROBE_HEX=7f454c46010101000000000000000000020003000100000054800408340000007400000000000000340020000100280003000200010000005400000054800408548004080c0000000c0000000700000001000000b801000000bb2a000000cd80002e7368737472746162002e7465787400000000000000000000000000000000000000000000000000000000000000000000000000000000000000000b000000010000000700000054800408540000000c0000000000000000000000010000000000000001000000030000000000000000000000600000001100000000000000000000000100000000000000

WINE_XVFB_PID=
WINE_OWN_PREFIX=
WINE_SMALL_DRIVE_SIZE=8m
WINE_SMALL_DRIVE_SOURCE=zelvona-small-drive
# Debian's `wine` (and wineboot, winepath, regedit through it) starts the
# 32-bit loader whenever wine32:i386 is installed: on a kernel that refuses
# i386 code every call then fails with "Exec format error".
WINE_LOADER64=${WINE_LOADER64:-/usr/lib/wine/wine64}

wine_ensure_packages() {
    ensure_packages "${WINE_PACKAGES[@]}" && wine_ensure_locale
}

# Wine takes its code pages from the Unix locale: without a real hu_HU.UTF-8
# locale, LANG=hu_HU.UTF-8 silently gives code page 1252 and file names with
# letters such as "ő" cannot even be created.
# The locale is listed in /etc/locale.gen, not only generated: installing
# wine32:i386 on a fresh machine usually upgrades libc6 and with it `locales`,
# whose set-up rebuilds the locale archive from that list and drops any
# locale generated beside it.
wine_ensure_locale() {
    if ! grep -qx 'hu_HU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        ensure_packages locales || return 1
        echo 'hu_HU.UTF-8 UTF-8' >>/etc/locale.gen || return 1
    fi
    locale -a 2>/dev/null | grep -qix 'hu_HU.utf-\?8' && return 0
    ensure_packages locales || return 1
    log "generating the hu_HU.UTF-8 locale for Wine"
    locale-gen >/dev/null || return 1
    locale -a 2>/dev/null | grep -qix 'hu_HU.utf-\?8' || {
        log "the hu_HU.UTF-8 locale could not be generated"
        return 1
    }
}

# Wine's notice when a program asks for the label of Z:, Wine's drive for the
# Unix root "/". Wine reads a drive's label and serial from its file system's
# superblock, through the block device of the file system that holds the
# drive's folder; for "/" that is the machine's system disk, which only root
# and the disk group may read (and which a container may deny even to root).
# Wine then gives the drive no label and a serial made from its letter, as it
# does for C: and the other drives that are folders. It is harmless: the
# wizard's drive list asks every drive's label, so every run printed it, but
# nothing depends on the label of Z:.
WINE_Z_LABEL_NOTICE='wine: Read access denied for device L"\\??\\Z:\\", FS volume label and serial are not available.'

# The Hungarian Windows environment: ANSI code page 1250, OEM 852, Hungarian
# texts; standard error without that one line (any case of the letter), every
# other line passed on as it comes. The filter runs beside the command, so the
# command's exit status comes back, and it holds nothing but standard error:
# a $(...) around the call waits for no more than it did.
_wine_env() {
    env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES LANG=hu_HU.UTF-8 "$@" \
        2> >(exec grep --line-buffered -v -x -i -F -e "$WINE_Z_LABEL_NOTICE" >&2)
}

# True when this machine's kernel executes i386 code.
_wine_kernel_runs_i386() {
    local dir rc
    dir=$(mktemp -d) || return 1
    printf "$(sed 's/../\\x&/g' <<<"$WINE_I386_PROBE_HEX")" >"$dir/probe"
    chmod +x "$dir/probe"
    "$dir/probe" 2>/dev/null
    rc=$?
    rm -rf "$dir"
    [ "$rc" -eq 42 ]
}

_wine_install_wine32() {
    dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' && return 0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        log "enabling the i386 architecture for wine32"
        dpkg --add-architecture i386 || return 1
        unset ZELVONA_APT_UPDATED # the new architecture's lists are needed
    fi
    ensure_packages wine32:i386 &&
        wine_ensure_locale # in case the install rebuilt the locales without it
}

# Builds a tiny i686 program and runs it in a throwaway WoW64 prefix.
_wine_i686_program_runs() {
    local dir rc
    dir=$(mktemp -d) || return 1
    printf 'int main(void) { return 42; }\n' >"$dir/probe.c"
    if ! i686-w64-mingw32-gcc-posix -static -o "$dir/probe.exe" "$dir/probe.c" 2>/dev/null; then
        rm -rf "$dir"
        return 1
    fi
    (
        export WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        wineboot -i >/dev/null 2>&1
        timeout 120 wine "$dir/probe.exe" >/dev/null 2>&1
        rc=$?
        wineserver -k >/dev/null 2>&1
        exit "$rc"
    )
    rc=$?
    rm -rf "$dir"
    [ "$rc" -eq 42 ]
}

wine_runs_32bit() {
    if [ -z "${ZELVONA_WIN32_RUNS:-}" ]; then
        ZELVONA_WIN32_RUNS=no
        if _wine_kernel_runs_i386; then
            if ! _wine_install_wine32; then
                log "wine32:i386 could not be installed"
            elif _wine_i686_program_runs; then
                ZELVONA_WIN32_RUNS=yes
            else
                log "a 32-bit Windows program does not start under Wine here"
            fi
        fi
        export ZELVONA_WIN32_RUNS
    fi
    [ "$ZELVONA_WIN32_RUNS" = yes ]
}

wine_loader() {
    if wine_runs_32bit || [ ! -x "$WINE_LOADER64" ]; then
        echo wine
    else
        echo "$WINE_LOADER64"
    fi
}

wine_cmd() {
    local loader
    loader=$(wine_loader)
    if [ "$loader" = wine ]; then
        _wine_env wine "$@"
    else
        # The programs it starts are started by the same loader.
        _wine_env WINELOADER="$loader" "$loader" "$@"
    fi
}

wine_selected_builds() {
    local wanted=${ZELVONA_WIN_BUILD:-all}
    case "$wanted" in
    win32 | all)
        if wine_runs_32bit; then
            echo win32
        else
            log "32-bit Windows code does not run on this machine: testing the 64-bit twin only"
        fi
        if [ "$wanted" = all ] || [ "$ZELVONA_WIN32_RUNS" != yes ]; then
            echo win64
        fi
        ;;
    win64) echo win64 ;;
    *)
        log "ZELVONA_WIN_BUILD must be win32, win64 or all, not '$wanted'"
        return 1
        ;;
    esac
}

wine_build_dir() {
    case "$1" in
    win32) echo "${ZELVONA_WIN_BUILD_PREFIX:-$ZELVONA_ROOT/build/win-}i686" ;;
    win64) echo "${ZELVONA_WIN_BUILD_PREFIX:-$ZELVONA_ROOT/build/win-}x86_64" ;;
    *) return 1 ;;
    esac
}

wine_toolchain() {
    case "$1" in
    win32) echo "$ZELVONA_ROOT/cmake/mingw-i686.cmake" ;;
    win64) echo "$ZELVONA_ROOT/cmake/mingw-x86_64.cmake" ;;
    *) return 1 ;;
    esac
}

wine_build() {
    local build=$1 dir=${2:-$(wine_build_dir "$1")} jobs keep_going=()
    jobs=$(nproc)
    [ "$jobs" -gt 2 ] && jobs=2
    cmake -S "$ZELVONA_ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$(wine_toolchain "$build")" \
        -DCMAKE_BUILD_TYPE=Release -DZELVONA_BUILD_TESTS=ON >/dev/null || return 1
    # Keep going past a broken target, so the test programs that do build still run.
    [ -f "$dir/Makefile" ] && keep_going=(-- -k)
    cmake --build "$dir" -j"$jobs" "${keep_going[@]}"
}

# A fresh prefix links the user's shell folders (Desktop, Documents, ...) to
# the real home folder: an install would put its shortcuts there. Each becomes
# a real, empty folder of the prefix.
wine_prefix_own_shell_folders() {
    local link
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
        [ -L "$link" ] || continue
        rm -f "$link" && mkdir -p "$link"
    done
}

wine_prefix_new() {
    local winver=${1:-} base
    # Probed here, once, so that the loader's choice in command substitutions
    # (winepath) reads the cached answer.
    wine_runs_32bit || true
    base=$(mktemp -d "${TMPDIR:-/tmp}/zelvona-wine.XXXXXX") || return 1
    WINE_OWN_PREFIX=$base
    export WINEPREFIX="$base/prefix" WINEDEBUG=-all
    # No Mono/Gecko download prompts: nothing here needs .NET or the HTML engine.
    # No winemenubuilder either: it mirrors every shortcut an install makes into
    # the real home's desktop menus, and a copy of it left behind by a setup
    # that was ended keeps the output pipe of the test run open.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    wine_cmd wineboot -i >/dev/null 2>&1 || { log "wineboot failed"; return 1; }
    wineserver -w
    wine_prefix_own_shell_folders
    # A second disk, so an install onto a drive other than the system's can be
    # chosen in the wizard.
    mkdir -p "$base/drive_d"
    ln -sfn ../../drive_d "$WINEPREFIX/dosdevices/d:"
    wine_small_drive_mount
    # Without a window manager on Xvfb, undecorated unmanaged windows keep their
    # frames and close without a 2 s stall each.
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Decorated"="N"\r\n"Managed"="N"\r\n' \
        >"$base/x11.reg"
    if [ -n "$winver" ]; then
        printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine]\r\n"Version"="%s"\r\n' "$winver" >>"$base/x11.reg"
    fi
    wine_cmd regedit /S "$(wine_cmd winepath -w "$base/x11.reg" 2>/dev/null)" >/dev/null 2>&1
    # Debian's Wine looks for its own fonts in the wrong folder.
    if [ -d /usr/share/wine/fonts ]; then
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
        cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    fi
    wineserver -w
}

# The small drive's folder and the lock its owner holds while the prefix
# lives: a drive whose lock is free was left by a run that was killed.
_wine_small_drive_dir() { echo "$1/drive_s"; }
_wine_small_drive_lock() { echo "$1/drive_s.lock"; }

# Unmounts the small drive of the prefix base $1, if mounted; a lazy unmount
# when something still holds it, so that nothing stays mounted.
_wine_small_drive_unmount() {
    local dir
    dir=$(_wine_small_drive_dir "$1")
    mountpoint -q "$dir" 2>/dev/null || return 0
    umount "$dir" 2>/dev/null || umount -l "$dir"
}

# Unmounts the small drives of prefixes whose owner is gone.
_wine_small_drive_sweep() {
    local source mnt rest base
    while read -r source mnt rest; do
        [ "$source" = "$WINE_SMALL_DRIVE_SOURCE" ] || continue
        base=${mnt%/drive_s}
        [ "$base" != "$mnt" ] || continue
        case "$base" in */zelvona-wine.*) ;; *) continue ;; esac
        flock -n "$(_wine_small_drive_lock "$base")" true 2>/dev/null || continue
        log "unmounting the small drive a killed run left: $mnt"
        _wine_small_drive_unmount "$base"
        rm -rf --one-file-system "$base"
    done </proc/mounts
}

wine_small_drive_mount() {
    local base=$WINE_OWN_PREFIX dir lock reason
    unset ZELVONA_SMALL_DRIVE ZELVONA_SMALL_DRIVE_MISSING
    _wine_small_drive_sweep
    dir=$(_wine_small_drive_dir "$base")
    lock=$(_wine_small_drive_lock "$base")
    mkdir -p "$dir"
    # Taken before the mount: a sweep of another run never sees this drive
    # without an owner. Released when this shell (and what it started) ends.
    exec {WINE_SMALL_DRIVE_LOCK_FD}>"$lock"
    flock -n "$WINE_SMALL_DRIVE_LOCK_FD"
    if ! reason=$(mount -t tmpfs -o "size=$WINE_SMALL_DRIVE_SIZE,mode=0755" \
        "$WINE_SMALL_DRIVE_SOURCE" "$dir" 2>&1); then
        reason=${reason%%$'\n'*}
        export ZELVONA_SMALL_DRIVE_MISSING="no tmpfs could be mounted for the small drive S: (${reason:-mount failed})"
        log "$ZELVONA_SMALL_DRIVE_MISSING"
        return 0
    fi
    ln -sfn ../../drive_s "$WINEPREFIX/dosdevices/s:"
    export ZELVONA_SMALL_DRIVE=s:
}

wine_prefix_drop() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k >/dev/null 2>&1
        wineserver -w >/dev/null 2>&1
    fi
    if [ -n "$WINE_OWN_PREFIX" ]; then
        _wine_small_drive_unmount "$WINE_OWN_PREFIX"
        if [ -n "${WINE_SMALL_DRIVE_LOCK_FD:-}" ]; then
            exec {WINE_SMALL_DRIVE_LOCK_FD}>&-
            WINE_SMALL_DRIVE_LOCK_FD=
        fi
        unset ZELVONA_SMALL_DRIVE ZELVONA_SMALL_DRIVE_MISSING
        # Never into a drive that could not be unmounted.
        rm -rf --one-file-system "$WINE_OWN_PREFIX"
        WINE_OWN_PREFIX=
    fi
    unset WINEPREFIX
}

wine_run() {
    local exe=$1
    shift
    local loader
    loader=$(wine_loader)
    if [ "$loader" = wine ]; then
        _wine_env timeout -k 10 "${WINE_TIMEOUT:-600}" wine "$exe" "$@"
    else
        _wine_env WINELOADER="$loader" timeout -k 10 "${WINE_TIMEOUT:-600}" "$loader" "$exe" "$@"
    fi
}

wine_keep_desktop() {
    local keeper="$1/tests/windows/zelvona_test_desktopkeeper.exe" ready i
    [ -f "$keeper" ] || { log "no desktop keeper in $1"; return 1; }
    ready="$WINE_OWN_PREFIX/desktop-kept"
    rm -f "$ready"
    # It stays until the prefix's processes are ended, so no timeout.
    WINE_TIMEOUT=0 wine_run "$keeper" "$(wine_cmd winepath -w "$ready" 2>/dev/null)" \
        >/dev/null 2>&1 &
    for i in $(seq 300); do
        [ -e "$ready" ] && return 0
        sleep 0.1
    done
    log "the desktop keeper did not take the desktop"
    return 1
}

xvfb_start() {
    [ -n "$WINE_XVFB_PID" ] && return 0
    local n=90 tries i
    for tries in $(seq 10); do
        while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do
            n=$((n + 1))
        done
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        WINE_XVFB_PID=$!
        for i in $(seq 100); do
            if [ -e "/tmp/.X11-unix/X$n" ]; then
                export DISPLAY=":$n"
                return 0
            fi
            # Gone: another Xvfb took this display first; try the next one.
            kill -0 "$WINE_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        xvfb_stop
        n=$((n + 1))
    done
    log "Xvfb does not start"
    return 1
}

xvfb_stop() {
    if [ -n "$WINE_XVFB_PID" ]; then
        kill "$WINE_XVFB_PID" 2>/dev/null
        wait "$WINE_XVFB_PID" 2>/dev/null
        WINE_XVFB_PID=
    fi
}

wine_cleanup() {
    wine_prefix_drop
    xvfb_stop
}
