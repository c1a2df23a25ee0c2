#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  libqt6sql6-sqlite libqt6sql6-odbc
  unixodbc unixodbc-dev odbcinst tdsodbc libsqliteodbc
  libsqlite3-dev sqlite3
  libxlsxwriter-dev libsodium-dev libsimpleini-dev
  qt6-httpserver-dev qt6-websockets-dev libssl-dev libqrencode-dev
  chromium chromium-driver zint zbar-tools ffmpeg
  libgtest-dev googletest
  xvfb xauth x11-utils xdotool imagemagick poppler-utils unzip
  cups cups-bsd printer-driver-cups-pdf
  fonts-dejavu-core fonts-liberation2 fontconfig
  lintian desktop-file-utils
  sqlfluff
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The generic ODBC tests address the SQLite ODBC driver by name; make sure
# unixODBC knows it (the package registers it, but a minimal image may not).
if ! odbcinst -q -d 2>/dev/null | grep -qi '^\[SQLite3\]'; then
  lib=$(find /usr/lib -name 'libsqlite3odbc.so' 2>/dev/null | head -n1)
  if [ -n "$lib" ]; then
    printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\n' "$lib" "$lib" > /tmp/brelmok-odbc-sqlite.ini
    odbcinst -i -d -f /tmp/brelmok-odbc-sqlite.ini >/dev/null
  fi
fi

# The team count page's browser library, from its npm lock file.
bash "$(dirname "$0")/web-deps.sh"
