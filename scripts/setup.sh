#!/bin/sh
# Installs what the native and the Windows builds and their tests need (Debian packages) and
# generates the ja_JP.UTF-8 locale, under which Wine's ANSI code page is 932. Safe to run again:
# only missing packages are installed, and the package lists are updated at most once.
set -eu

packages="cmake g++ googletest libxml2-utils libxml2-dev clang libclang-rt-14-dev
g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth fonts-noto-cjk fonts-ipafont-gothic locales
imagemagick x11-apps"

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    if [ "$status" != "installed" ]; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    $sudo apt-get install -y -qq $missing >/dev/null
fi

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
