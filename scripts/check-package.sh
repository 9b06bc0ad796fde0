#!/bin/sh
# The Debian package as a user gets it: built by CPack, its contents listed and checked, lintian without
# errors, then installed with `dpkg -i` and `apt-get -f install` into a fresh Debian 12 root (debootstrap),
# where the installed checker must give the example table's lines exactly as the built one does and the
# window must start. Where no Debian mirror can be reached, the package is unpacked into a folder instead, its
# dependencies are resolved against this machine without installing anything, and the unpacked checker checks
# the example.
# Usage: scripts/check-package.sh [build folder]   (default: build-package)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build-package}
started=$(date +%s)
fail() {
  echo "check-package: $*" >&2
  exit 1
}

./scripts/install-deps.sh --package
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTARVELIN_BUILD_TESTS=OFF -DTARVELIN_BUILD_BENCH=OFF \
  -DTARVELIN_HARDENING=ON >/dev/null
rm -f "$BUILD"/tarvelin_*.deb
cmake --build "$BUILD" -j "$(nproc)" --target package
set -- "$BUILD"/tarvelin_*_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one package tarvelin_<version>_<arch>.deb in $BUILD"
DEB=$1
VERSION=$(dpkg-deb --field "$DEB" Version)
ARCH=$(dpkg-deb --field "$DEB" Architecture)
[ "$(basename "$DEB")" = "tarvelin_${VERSION}_${ARCH}.deb" ] || fail "package name $(basename "$DEB")"

echo "== $DEB"
dpkg-deb --info "$DEB"
dpkg-deb --contents "$DEB" | tee "$BUILD/package-contents.txt"
for path in /usr/bin/tarvelin /usr/bin/tarvelin-check /usr/share/tarvelin/Справка.txt \
  /usr/share/applications/tarvelin.desktop /usr/share/icons/hicolor/64x64/apps/tarvelin.png \
  /usr/share/man/man1/tarvelin-check.1.gz /usr/share/man/man1/tarvelin.1.gz /usr/share/doc/tarvelin/copyright; do
  grep -q " \.$path\$" "$BUILD/package-contents.txt" || fail "the package lacks $path"
done
dpkg-deb --field "$DEB" Depends | grep -q "libqt6widgets6" || fail "no library dependencies computed"

echo "== lintian"
lintian --display-info --fail-on error "$DEB" | tee "$BUILD/lintian.txt" || fail "lintian reports errors"
# Built with Debian's hardening flags: no binary without fortified functions, RELRO or BIND_NOW.
! grep -q '^[EWI]: tarvelin[^:]*: hardening-' "$BUILD/lintian.txt" || fail "lintian finds a binary built without the hardening flags"

UNPACKED="$BUILD/package-unpacked"
rm -rf "$UNPACKED"
dpkg-deb -x "$DEB" "$UNPACKED"
desktop-file-validate "$UNPACKED/usr/share/applications/tarvelin.desktop" || fail "desktop entry"
grep -qx 'Exec=tarvelin %f' "$UNPACKED/usr/share/applications/tarvelin.desktop" || fail "desktop entry: Exec"
# The manual page carries every option of --help.
for option in $("$BUILD/bin/tarvelin-check" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
  zcat "$UNPACKED/usr/share/man/man1/tarvelin-check.1.gz" | sed 's/\\-/-/g' | grep -q -- "^\.B $option" ||
    fail "the manual page lacks $option"
done
"$BUILD/bin/tarvelin-check" examples/ряды.csv >"$BUILD/expected-lines.txt"

# The mirror this machine's apt uses for Debian 12 (bookworm) main.
MIRROR=$(apt-cache policy 2>/dev/null | awk -v arch="$ARCH" '$3 == "bookworm/main" && $4 == arch { print $2; exit }')
ROOT=""
cleanup() { [ -n "$ROOT" ] && rm -rf "$ROOT"; }
trap cleanup EXIT
if [ -n "$MIRROR" ]; then
  ROOT=$(mktemp -d /var/tmp/tarvelin-debian12.XXXXXX)
  echo "== a fresh Debian 12 root in $ROOT"
  if ! timeout 600 debootstrap --variant=minbase bookworm "$ROOT" "$MIRROR" >"$BUILD/debootstrap.log" 2>&1; then
    tail -5 "$BUILD/debootstrap.log"
    echo "check-package: debootstrap failed; checking the unpacked package instead"
    rm -rf "$ROOT"
    ROOT=""
  fi
fi
if [ -n "$ROOT" ]; then
  cp "$DEB" "$ROOT/tmp/"
  cp examples/ряды.csv "$ROOT/tmp/"
  # dpkg -i leaves the package unconfigured until apt brings its dependencies.
  chroot "$ROOT" dpkg -i "/tmp/$(basename "$DEB")" || true
  chroot "$ROOT" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  chroot "$ROOT" env DEBIAN_FRONTEND=noninteractive apt-get -f install -y -q --no-install-recommends
  chroot "$ROOT" dpkg-query -W -f='${Status}\n' tarvelin | grep -qx "install ok installed" ||
    fail "the package did not install"
  if chroot "$ROOT" ldd /usr/bin/tarvelin /usr/bin/tarvelin-check | grep "not found"; then
    fail "libraries missing in the installed root"
  fi
  chroot "$ROOT" /usr/bin/tarvelin-check /tmp/ряды.csv >"$BUILD/installed-lines.txt"
  # The window starts and runs until it is ended (a missing platform plugin or library ends it at once).
  status=0
  chroot "$ROOT" env HOME=/tmp QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/tarvelin || status=$?
  [ "$status" -eq 124 ] || fail "the installed window program ended with status $status"
else
  echo "== no Debian mirror: the package unpacked into $UNPACKED"
  apt-get install --simulate -q "./$DEB" >/dev/null || fail "the dependencies cannot be met here"
  "$UNPACKED/usr/bin/tarvelin-check" examples/ряды.csv >"$BUILD/installed-lines.txt"
fi
cmp "$BUILD/expected-lines.txt" "$BUILD/installed-lines.txt" || fail "the installed checker's lines differ"
echo "check-package: $(basename "$DEB") built, lintian clean, installed and checked the example in $(($(date +%s) - started)) s"
