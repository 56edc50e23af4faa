#!/usr/bin/env bash
# Builds the Debian package from the build and checks it: lintian reports no
# errors, the dependencies come from the libraries the program links and the
# converters are recommended, and the package holds the desktop files.
set -euo pipefail
build="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$TMPDIR/package"
mkdir -p "$out"
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/quorvelith_*.deb | head -1)
[ -f "$deb" ] || fail "no package written"

depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
echo "Installed-Size: $(dpkg-deb -f "$deb" Installed-Size) KiB"
# Every shared library the packaged program loads comes from a package that
# Depends names.
dep_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g')
extract="$TMPDIR/extract"
dpkg-deb -x "$deb" "$extract"
for soname in $(objdump -p "$extract/usr/bin/quorvelith" | awk '/NEEDED/ {print $2}'); do
    path=$(ldconfig -p | awk -v s="$soname" '$1 == s && !seen {print $NF; seen = 1}')
    [ -n "$path" ] || fail "cannot resolve $soname"
    owner=""
    # With merged /usr a library is registered under /lib or /usr/lib.
    real=$(readlink -f "$path")
    for candidate in "$path" "$real" "${real#/usr}" "/usr${path#/usr}"; do
        owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1 || true)
        [ -z "$owner" ] || break
    done
    [ -n "$owner" ] || fail "no package owns $soname"
    grep -qxF "$owner" <<< "$dep_names" || fail "Depends lacks $owner (for $soname)"
done
for pkg in libreoffice-writer pandoc; do
    grep -q "$pkg" <<< "$recommends" || fail "Recommends lacks $pkg"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/quorvelith ./usr/share/applications/com.mycompany.Quorvelith.desktop \
         ./usr/share/mime/packages/com.mycompany.Quorvelith.xml \
         ./usr/share/icons/hicolor/256x256/apps/com.mycompany.Quorvelith.png \
         ./usr/share/doc/quorvelith/copyright; do
    grep -q " $f\$" <<< "$contents" || fail "package lacks $f"
done

# lintian exits non-zero on errors; warnings are printed for the record.
lintian --tag-display-limit 0 "$deb" || fail "lintian reports errors"
echo "debian package: all checks passed"
