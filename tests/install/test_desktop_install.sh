#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a desktop would:
# the entry and the metadata validate, a saved script is recognised as the
# program's file type and opens with the program, the menu icon resolves, and
# the installed entry's Exec line starts the program's window.
set -euo pipefail
build="$1"
app_id=com.mycompany.Quorvelith
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$TMPDIR/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
share="$prefix/share"

# Installed files.
for f in bin/quorvelith "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
         "share/mime/packages/$app_id.xml" "share/icons/hicolor/scalable/apps/$app_id.svg" \
         share/man/man1/quorvelith.1.gz; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for size in 48 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -e "$png" ] || fail "no ${size} px icon"
    grep -q "PNG image data, $size x $size" <<< "$(file "$png")" || fail "icon $png is not ${size}x${size}: $(file "$png")"
done

# Validators of the desktop specifications.
desktop-file-validate "$share/applications/$app_id.desktop"
appstreamcli validate --no-net --pedantic "$share/metainfo/$app_id.metainfo.xml"
xmllint --noout "$share/mime/packages/$app_id.xml"

# The file type: by extension, by the wrapper's magic, and its default program.
update-mime-database "$share/mime"
update-desktop-database "$share/applications"
export XDG_DATA_DIRS="$share:/usr/share"
export XDG_DATA_HOME="$TMPDIR/data-home"
export XDG_CURRENT_DESKTOP=X-Generic
mkdir -p "$XDG_DATA_HOME"
work="$TMPDIR/work"
mkdir -p "$work"
printf '<DOCUMENT trusted="1" filename="talk.qvlith">\n<html><body><p>Good evening.</p></body></html>\n</DOCUMENT>' > "$work/talk.qvlith"
cp "$work/talk.qvlith" "$work/talk.quorvelith"
cp "$work/talk.qvlith" "$work/talk-without-extension"
for f in talk.qvlith talk.quorvelith talk-without-extension; do
    type=$(gio info -a standard::content-type "$work/$f" 2>/dev/null | sed -n 's/.*standard::content-type: //p' || true)
    [ -n "$type" ] || type=$(xdg-mime query filetype "$work/$f")
    [ "$type" = "application/x-quorvelith-script" ] || fail "$f is detected as '$type'"
done
default=$(xdg-mime query default application/x-quorvelith-script)
[ "$default" = "$app_id.desktop" ] || fail "default program for scripts is '$default'"

# The menu icon: the entry's Icon name resolves in the hicolor theme.
icon=$(sed -n 's/^Icon=//p' "$share/applications/$app_id.desktop")
ls "$share"/icons/hicolor/*/apps/"$icon".* >/dev/null || fail "icon $icon does not resolve"

# The entry's Exec line, with a script, under a private X server, starts the
# installed program and shows its window with that script open.
exec_line=$(sed -n 's/^Exec=//p' "$share/applications/$app_id.desktop")
cmd=${exec_line//%f/$work/talk.qvlith}
export PATH="$prefix/bin:$PATH"
log="$TMPDIR/program.log"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    QVLITH_LOG=1 '"$cmd"' > "'"$log"'" 2>&1 &
    pid=$!
    for i in $(seq 1 100); do
        if xdotool search --name "^Quorvelith v" >/dev/null 2>&1; then break; fi
        kill -0 $pid 2>/dev/null || { echo "program exited early"; exit 1; }
        sleep 0.2
    done
    xdotool search --name "^Quorvelith v" >/dev/null || { echo "no window"; kill $pid; exit 1; }
    # The script named on the command line opens: the title names it.
    for i in $(seq 1 100); do
        if xdotool search --name "^Quorvelith v.* - talk\.qvlith" >/dev/null 2>&1; then break; fi
        sleep 0.2
    done
    main_window=$(xdotool search --name "^Quorvelith v.* - talk\.qvlith" | head -n 1 || true)
    kill $pid; wait $pid || true
    [ -n "$main_window" ] || { echo "no window title names the script"; exit 1; }
' || { cat "$log" >&2; fail "the installed program did not show its window"; }
grep -q "Quorvelith: entering Qt event loop" "$log" || { cat "$log" >&2; fail "program log incomplete"; }
echo "desktop install: all checks passed"
