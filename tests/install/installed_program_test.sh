#!/usr/bin/env bash
# Installs the build into a DESTDIR and uses the installed program from there: the desktop
# entries validate, the icon is in the icon theme, the manual page renders without warnings,
# the setup opens and F1 shows the installed help, and a saver run of the installed program
# starts, plays its own edge sound from share/kestsss and ends on a key.
#   installed_program_test.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"
build=$1

destdir=$scratch/root
DESTDIR=$destdir cmake --install "$build" --prefix /usr >"$scratch/install.log"
program=$destdir/usr/bin/kestsss
[ -x "$program" ] || fail "no program in bin/"
[ "$(ls "$destdir/usr/bin")" = kestsss ] || fail "bin/ holds more than the program: $(ls "$destdir/usr/bin")"
# Metafiles are drawn by a helper program of its own, which the installed program finds here.
[ -x "$destdir/usr/libexec/kestsss/kestsss-metafile" ] || fail "no metafile helper in libexec/"
[ -x "$destdir/usr/libexec/kestsss/kestsss-guard" ] || fail "no guard in libexec/"

for entry in applications/kestsss.desktop applications/screensavers/kestsss.desktop; do
    desktop-file-validate "$destdir/usr/share/$entry" || fail "$entry does not validate"
done
grep -q '^Exec=kestsss /c$' "$destdir/usr/share/applications/kestsss.desktop" || fail "setup entry"
theme=$destdir/usr/share/applications/screensavers/kestsss.desktop
grep -q '^Exec=kestsss --root$' "$theme" || fail "screen-saver entry: $(cat "$theme")"
# mate-screensaver's menu of themes takes entries of the category Screensaver that it may show.
grep -q '^Categories=Screensaver;$' "$theme" || fail "the screen-saver entry is no Screensaver"
! grep -q '^NoDisplay=true' "$theme" || fail "mate-screensaver does not list a NoDisplay entry"
# The hosts start only programs of their hack folder: the program is reachable there.
hack=$destdir/usr/libexec/xscreensaver/kestsss
[ -L "$hack" ] && [ "$(readlink "$hack")" = ../../bin/kestsss ] ||
    fail "no link to the program in libexec/xscreensaver/"
xml=$destdir/usr/share/xscreensaver/config/kestsss.xml
grep -q '<screensaver name="kestsss"' "$xml" && grep -q '<command arg="--root"/>' "$xml" ||
    fail "no XScreenSaver settings description: $(cat "$xml")"

for size in 32x32 48x48; do
    [ -s "$destdir/usr/share/icons/hicolor/$size/apps/kestsss.png" ] || fail "no $size icon"
done

warnings=$(zcat "$destdir/usr/share/man/man1/kestsss.1.gz" | groff -ww -man -z 2>&1)
[ -z "$warnings" ] || fail "manual page warnings: $warnings"

start_x_server
windows=$scratch/windows
mkdir -p "$windows"
printf '[Screen Saver.Kest'"'"'s]\r\nSpeed=50\r\nMethod=Horizontal\r\nMute=False\r\n' \
    >"$windows/control.ini"
# The help viewer keeps its copy of the help file under the home directory.
export HOME=$scratch/home
mkdir -p "$HOME"

# The setup: F1 starts the help viewer on the installed help file; Cancel ends the setup
# and the viewer with it.
setup_name="Kest's Screen Saver I v1.01"
KESTSSS_WINDIR=$windows "$program" /c 2>"$scratch/setup.err" &
setup=$!
wait_until 15 window_is_shown "$setup_name" || fail "the installed setup shows no dialog"
installed_help=$destdir/usr/share/kestsss/KESTS_SS.HLP
viewer_on_installed_help() { pgrep -f -- "-collectionFile $installed_help" >/dev/null; }
xdotool windowfocus --sync "$(window_named "$setup_name")" key F1
wait_until 15 viewer_on_installed_help || fail "F1 did not open the installed help"
xdotool windowfocus --sync "$(window_named "$setup_name")" key Escape
wait "$setup" || fail "the setup ended with status $?"
wait_until 5 sh -c '! pgrep -f -- "-collectionFile $0" >/dev/null' "$installed_help" ||
    fail "the help viewer outlived the setup"
# Run from a directory without sounds, so the edge sound can come only from share/kestsss.
cd "$scratch"
KESTSSS_WINDIR=$windows SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$scratch/audio.raw \
    "$program" /s 2>"$scratch/saver.err" &
saver=$!
wait_until 15 window_is_shown "Kest's Screen Saver I" || fail "the installed saver shows no window"
# At 50 pixels a step the face reaches the right edge of a 640-pixel screen within a
# tenth of a second; the cry of the edge sound follows.
audible() {
    python3 - "$scratch/audio.raw" <<'PY'
import array, sys
samples = array.array('h', open(sys.argv[1], 'rb').read()[: 44100 * 4 * 4 // 2 * 2])
sys.exit(0 if any(abs(s) > 1000 for s in samples) else 1)
PY
}
wait_until 10 audible || fail "no edge sound from the installed program's own files"
xdotool key space
wait_until 5 window_is_gone "Kest's Screen Saver I" || fail "a key did not end the run"
wait "$saver" || fail "the saver ended with status $?"

# A protected run is held by the installed guard, from libexec/kestsss; SIGTERM to the
# process that was started ends it through the saver.
printf '[Screen Saver.Kest'"'"'s]\r\nMute=True\r\nPWProtected=1\r\n[ScreenSaver]\r\nPassword=kiC\r\n' \
    >"$windows/control.ini"
KESTSSS_WINDIR=$windows SDL_AUDIODRIVER=dummy "$program" /s 2>"$scratch/guarded.err" &
guarded=$!
wait_until 15 window_is_shown "Kest's Screen Saver I" || fail "the protected run shows no window"
# The guard's window lies on the Composite overlay window, which xdotool's search does not
# walk: the guard is known by its process.
[ "$(readlink "/proc/$guarded/exe")" = "$destdir/usr/libexec/kestsss/kestsss-guard" ] ||
    fail "the started process is not the installed guard: $(readlink "/proc/$guarded/exe")"
kill -TERM "$guarded"
wait "$guarded" || fail "the protected run ended with status $?"
window_is_gone "Kest's Screen Saver I" || fail "the saver outlived the guard"
test_passed=yes
