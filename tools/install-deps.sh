#!/usr/bin/env bash
# Installs what building and testing Velmora needs on Debian 12.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6sql6-ibase libgl-dev qtkeychain-qt6-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev
  firebird3.0-server  # the server binary, for the tests of books on a server
  libxml2-dev libxslt1-dev libzip-dev gettext xdg-utils
  libpst-dev
  googletest libgtest-dev libbenchmark-dev
  dbus
  libxlsxwriter-dev
  poppler-utils  # pdftotext, for the report tests
  fonts-dejavu-core fonts-noto-cjk  # the desktop's sans font, and glyphs for names in Chinese, Japanese, Korean
  xvfb openbox xdotool x11-utils  # the desktop road test: an X server, a window manager, keys, frame extents
  python3-vobject python3-gi gir1.2-ebookcontacts-1.2  # other programs' vCard readers, which read our export in the tests
  python3-openpyxl  # another program's reader of our workbooks, in the export tests
  libebook-contacts1.2-dev  # Evolution's vCard parser, the peer of the vCard parse benchmark (bench/VCardParseBench.cpp)
  gnome-keyring libsecret-tools  # a real Secret Service for the keyring test, and secret-tool to read it back
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # The server package would start the machine's own Firebird service; the
  # tests run a server of their own (tools/fb-private-server.sh), so service
  # starts are refused while the packages install, unless a policy already
  # decides that.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# Velmora install-deps.sh: no service starts during its install.\nexit 101\n' |
      $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    trap '$sudo rm -f "$policy"' EXIT
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
