# Shared by the scripts beside this file: installs packages and builds a preset.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=$(nproc)

say() { printf '\n== %s\n' "$*"; }
fail() {
    printf '%s\n' "$*" >&2
    exit 1
}

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# is_installed NAME[:ARCHITECTURE]
is_installed() {
    local architectures=${1#*:}
    [[ $1 == *:* ]] || architectures="all|$(dpkg --print-architecture)"
    dpkg-query -W -f '${Architecture} ${db:Status-Status}\n' "$1" 2>/dev/null |
        grep -xE "($architectures) installed" >/dev/null
}

# install_packages PACKAGE...: installs the Debian packages that are missing.
install_packages() {
    if ! command -v apt-get >/dev/null; then
        echo "Not a Debian system. This needs your equivalents of: $*" >&2
        return
    fi
    local package missing=()
    for package; do
        is_installed "$package" || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0

    say "Installing ${missing[*]}"
    if [[ ${missing[*]} == *:armhf* ]]; then as_root dpkg --add-architecture armhf; fi
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# install_for PRESET LIBRARY...: the preset's tools, and the libraries for its architecture.
install_for() {
    local preset=$1
    shift
    local tools=(cmake ninja-build g++ pkg-config libboost-dev)
    local libraries=(libminizip-dev zlib1g-dev libcivetweb-dev "$@")
    if [[ $preset == armv7 ]]; then
        tools+=(g++-arm-linux-gnueabihf qemu-user libstdc++6:armhf)
        libraries=("${libraries[@]/%/:armhf}")
    fi
    install_packages "${tools[@]}" "${libraries[@]}"
}

# install_locale NAME: makes a locale LANGUAGE.CHARMAP from the sources of the locales package,
# unless it is there.
install_locale() {
    local codeset=${1#*.}
    if locale -a 2>/dev/null | grep -qixF "${1%%.*}.${codeset//-/}"; then return; fi
    install_packages locales
    say "Making the locale $1"
    as_root localedef -i "${1%%.*}" -f "$codeset" "$1"
}

# install_for_tests PRESET
install_for_tests() {
    install_for "$1" libgtest-dev libgmock-dev libexpat1-dev
    install_packages curl nlohmann-json3-dev
    # A character set that puts letters in place of control codes, and one of a byte a character.
    install_locale vi_VN.VISCII
    install_locale en_US.ISO-8859-1
}

# without_randomisation COMMAND...: the sanitizers cannot cope with the widest address
# randomisation of recent kernels.
without_randomisation() {
    if setarch -R true 2>/dev/null; then setarch -R "$@"; else "$@"; fi
}
