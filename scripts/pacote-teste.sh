#!/usr/bin/env bash
# The Debian package end to end: built from the build folder, checked by
# lintian, installed with apt (dependencies resolved), started on a demo
# database until its window shows, removed (the operators' files stay) and
# purged (they go). Needs root or sudo: it installs into /opt/brelmok.
#   BUILD_DIR=...  build folder already built (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath "${BUILD_DIR:-build}")

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then SUDO=sudo
  elif [ "${CI:-}" = true ]; then echo "pacote: root or sudo needed" >&2; exit 1
  else echo "pacote: skipped (needs root or sudo)"; exit 0
  fi
fi
if dpkg-query -W -f='${Status}' brelmok 2>/dev/null | grep -q "ok installed"; then
  echo "pacote: brelmok is already installed here; not touching it" >&2
  exit 1
fi

(cd "$dir" && rm -f brelmok_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/brelmok_*.deb)
versao=$(dpkg-deb -f "$deb" Version)
lintian --fail-on error --tag-display-limit 0 "$deb"
# Hardened executables: lintian names none of its hardening tags, and each
# program is position-independent, bound at start with read-only
# relocations, with stack canaries and checked buffer functions.
if lintian -I --tag-display-limit 0 "$deb" | grep -E 'hardening-'; then
  echo "pacote: executables not fully hardened" >&2; exit 1
fi
extraido=$(mktemp -d)
dpkg-deb -x "$deb" "$extraido"
for exe in Brelmok brelmok-assinar brelmok-confsql; do
  f="$extraido/opt/brelmok/$exe"
  [ -f "$f" ] || { echo "pacote: $exe missing" >&2; exit 1; }
  cab=$(readelf -W -h -l -d "$f")
  sim=$(readelf -W --dyn-syms "$f")
  falta=""
  grep -q 'Type:[[:space:]]*DYN' <<<"$cab" || falta+=" PIE"
  grep -q 'GNU_RELRO' <<<"$cab" || falta+=" RELRO"
  grep -Eq '\(FLAGS_1\).*NOW|\(BIND_NOW\)|\(FLAGS\).*BIND_NOW' <<<"$cab" || falta+=" BIND_NOW"
  grep -q '__stack_chk_fail' <<<"$sim" || falta+=" stack-protector"
  grep -q '__[a-z0-9_]*_chk@' <<<"$sim" || falta+=" fortify"
  [ -z "$falta" ] || { echo "pacote: $exe lacks:$falta" >&2; exit 1; }
done
rm -rf "$extraido"
desktop-file-validate packaging/brelmok.desktop

trabalho=$(mktemp -d)
limpar() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brelmok >/dev/null 2>&1 || true
  rm -rf "$trabalho"
}
trap limpar EXIT

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
[ "$(/opt/brelmok/Brelmok --version)" = "Brelmok $versao" ] || { echo "pacote: wrong --version" >&2; exit 1; }
set +e; /opt/brelmok/Brelmok --nada 2>/dev/null; rc=$?; set -e
[ "$rc" = 2 ] || { echo "pacote: an unknown option gave $rc" >&2; exit 1; }
[ "$(stat -c '%a %G' /opt/brelmok)" = "2775 brelmok" ] || { echo "pacote: /opt/brelmok is $(stat -c '%a %G' /opt/brelmok)" >&2; exit 1; }
[ -f /usr/share/applications/brelmok.desktop ] && [ -f /usr/share/icons/hicolor/48x48/apps/brelmok.png ]

# The installed program on a demo database, until its window shows.
"$dir"/bin/brelmok-devdb --sqlite "$trabalho/demo.db" >/dev/null
chmod 755 "$trabalho"
chmod 644 "$trabalho/demo.db"
printf 'Provider=SQLite;Data Source=%s' "$trabalho/demo.db" | $SUDO /opt/brelmok/brelmok-confsql /opt/brelmok
[ "$(stat -c '%a' /opt/brelmok/ConfSQL.ini)" = 600 ] || { echo "pacote: ConfSQL.ini readable by others" >&2; exit 1; }
printf '[BRELMOK]\r\nContagemPorLeitura=S\r\n' | $SUDO tee /opt/brelmok/Vostrel.ini >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  /opt/brelmok/Brelmok & pid=$!
  for i in $(seq 1 100); do
    if xdotool search --onlyvisible --name "Brelmok" >/dev/null 2>&1; then
      echo "pacote: window shown: $(xdotool search --onlyvisible --name Brelmok getwindowname %@ | head -n1)"
      kill $pid; wait $pid 2>/dev/null; exit 0
    fi
    kill -0 $pid 2>/dev/null || { echo "pacote: the program ended before showing a window" >&2; exit 1; }
    sleep 0.2
  done
  kill $pid; echo "pacote: no window after 20 s" >&2; exit 1'

# Removed: the operators' files stay; purged: they go.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq brelmok >/dev/null
[ ! -e /opt/brelmok/Brelmok ] && [ -f /opt/brelmok/ConfSQL.ini ] && [ -f /opt/brelmok/Vostrel.ini ] ||
  { echo "pacote: remove did not keep the connection files" >&2; exit 1; }
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brelmok >/dev/null
[ ! -e /opt/brelmok ] || { echo "pacote: purge left /opt/brelmok" >&2; exit 1; }
echo "pacote: $deb ok"
