#!/bin/sh
# Packs the built tree (cpack, DEB) and checks the package as an installer would see it:
# its contents, its systemd unit, and its programs run from a `dpkg -x` of it.
# Usage: package_check.sh BUILD_DIR
set -eu
BUILD=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "package_check: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack failed"; }
DEB=$(ls "$WORK"/out/lalur_*.deb)
dpkg-deb --contents "$DEB" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/contents"
for f in /usr/bin/lalur-server /usr/bin/lalur-host /usr/bin/lalur-ecf /usr/lib/lalur/modules/libfsc41500.so /usr/lib/lalur/modules/libparteb.so \
         /usr/lib/lalur/liblalur_rpc.so /usr/lib/systemd/system/lalur-server.service /usr/lib/sysusers.d/lalur.conf \
         /etc/lalur/server.ini /usr/share/applications/lalur-host.desktop /usr/share/doc/lalur/manual.md \
         /usr/share/doc/lalur/server.md; do
    grep -qx "$f" "$WORK/contents" || fail "the package lacks $f"
done
dpkg-deb --info "$DEB" | grep -q 'Depends:.*libqt6sql6-sqlite' || fail "the package does not depend on the SQLite driver"
dpkg-deb --ctrl-tarfile "$DEB" | tar -t | grep -q 'conffiles' || fail "/etc/lalur/server.ini is not a conffile"

ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT"
UNIT="$ROOT/usr/lib/systemd/system/lalur-server.service"
for key in 'User=lalur' 'StateDirectory=lalur' 'ProtectSystem=strict' 'NoNewPrivileges=yes' 'Restart=on-failure' \
           'ExecStart=/usr/bin/lalur-server --config /etc/lalur/server.ini'; do
    grep -qx "$key" "$UNIT" || fail "the unit lacks $key"
done
if command -v systemd-analyze >/dev/null 2>&1; then
    # The unit as installed, its program where the test unpacked it.
    sed "s|/usr/bin/lalur-server|$ROOT/usr/bin/lalur-server|" "$UNIT" >"$WORK/lalur-server.service"
    systemd-analyze verify --man=no "$WORK/lalur-server.service" >"$WORK/verify.log" 2>&1 || true
    # A container without the system's own units cannot resolve the default dependencies:
    # only what concerns the unit itself counts.
    if grep -v -e 'Unit .*\.target not found' -e 'Failed to create .*/start' "$WORK/verify.log" | grep -q .; then
        cat "$WORK/verify.log"
        fail "systemd-analyze verify found problems in the unit"
    fi
else
    echo "package_check: systemd-analyze not found, the unit's syntax is not verified"
fi

for program in lalur-server lalur-host lalur-ecf; do
    if ldd "$ROOT/usr/bin/$program" | grep -e 'not found' -e "$BUILD"; then
        fail "$program does not find its libraries in the package"
    fi
done
for module in "$ROOT"/usr/lib/lalur/modules/*.so; do
    if ldd "$module" | grep -e 'not found' -e "$BUILD"; then
        fail "the screen module $(basename "$module") does not find its libraries in the package"
    fi
done
"$ROOT/usr/bin/lalur-server" --help | grep -q 'uso: lalur-server' || fail "lalur-server --help"
"$ROOT/usr/bin/lalur-server" --database "$WORK/demo.db" --init-demo >/dev/null || fail "lalur-server --init-demo"
"$ROOT/usr/bin/lalur-server" --database "$WORK/demo.db" --check >/dev/null || fail "lalur-server --check"
"$ROOT/usr/bin/lalur-ecf" --help >/dev/null 2>&1 || fail "lalur-ecf --help"
QT_QPA_PLATFORM=offscreen "$ROOT/usr/bin/lalur-host" --help >/dev/null 2>&1 || fail "lalur-host --help"
echo "package_check: $(basename "$DEB") holds and runs what it must"
