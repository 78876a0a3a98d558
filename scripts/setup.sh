#!/bin/sh
# Installs what the native and the Windows builds and their tests need (Debian packages) and
# generates the ja_JP.UTF-8 locale, under which Wine's ANSI code page is 932. Safe to run again:
# only missing packages are installed, and the package lists are updated at most once.
set -eu
. "$(dirname "$0")/common.sh"

packages="cmake g++ googletest libxml2-utils libxml2-dev clang libclang-rt-14-dev
g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth fonts-noto-cjk fonts-ipafont-gothic locales
imagemagick x11-apps clang-format"

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi

# shellcheck disable=SC2086
apt_install $packages

if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
    echo "setup: generating the ja_JP.UTF-8 locale"
    if [ -f /etc/locale.gen ] && grep -q '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
        $sudo sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        $sudo locale-gen >/dev/null
    elif [ -f /etc/locale.gen ] && grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
        $sudo locale-gen >/dev/null
    else
        $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
    fi
fi
