#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent:
# quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5serialport5-dev libqt5svg5-dev
  libmodbus-dev libquazip1-qt5-dev zlib1g-dev
  socat sqlite3 python3 python3-openpyxl python3-numpy xvfb xauth fonts-dejavu-core libx11-dev x11vnc imagemagick
  libqcustomplot-dev libreoffice-calc-nogui poppler-utils qttranslations5-l10n
  python3-pymodbus python3-serial python3-serial-asyncio locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The users' locale: the tests run the simulated bench in it as well.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  echo "Generating the locale ru_RU.UTF-8"
  $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
