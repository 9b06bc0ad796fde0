#!/bin/sh
# Installs the Debian packages the build, the tests, the format check, the screenshots and the locale run
# (locales: the sources localedef generates ru_RU.UTF-8 from) need, when any is missing.
set -e
PACKAGES="cmake make gcc g++ pkg-config qt6-base-dev qt6-svg-dev liborcus-dev libboost-dev libgsf-1-dev zlib1g-dev libgtest-dev \
libbenchmark-dev libxlsxwriter-dev xvfb openbox xdotool xclip imagemagick poppler-utils fonts-dejavu-core fonts-liberation2 \
python3-openpyxl python3-xlwt libspreadsheet-writeexcel-perl qt6-translations-l10n clang-format \
locales unzip \
gcc-avr avr-libc simavr gcc-arm-none-eabi libnewlib-arm-none-eabi"
# With --package: also the tools of the package check (scripts/check-package.sh).
[ "${1:-}" = "--package" ] && PACKAGES="$PACKAGES dpkg-dev lintian desktop-file-utils debootstrap"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Устанавливаю пакеты:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
