#!/bin/sh
# package_checks.sh BUILD_DIR: builds the Debian package and checks what it
# declares and holds.
set -e
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build"
cpack -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/rungs_*.deb)
dpkg-deb -f "$deb" Package Version Depends
dpkg-deb -f "$deb" Depends | grep -q libsdl2-2.0-0
dpkg-deb -f "$deb" Depends | grep -q libsdl2-mixer
dpkg-deb -f "$deb" Depends | grep -q fonts-dotgothic16
dpkg-deb -c "$deb" | grep -q ./usr/bin/rungs
dpkg-deb -c "$deb" | grep -q ./usr/share/rungs/picture/title.png
dpkg-deb -c "$deb" | grep -q ./usr/share/applications/io.github.rungs.Rungs.desktop
