# The two font sets the benches run under, on one machine (sourced by the benches' scripts):
#   full      the machine's own fontconfig setup; with Debian's Noto fonts (fonts-noto) that is
#             some 2,600 faces, what a desktop with every language installed has
#   default   the same setup without the Noto folders, about what a default install has
# A set is chosen for a program through FONTCONFIG_FILE; an empty value means the machine's own.

# The system font folders that are not Noto's.
default_font_dirs() {
  local dir
  for dir in /usr/share/fonts/*/*; do
    [[ -d "$dir" && "$(basename "$dir")" != noto* ]] && echo "$dir"
  done
  [[ -d /usr/local/share/fonts ]] && echo /usr/local/share/fonts
  return 0
}

# write_default_fonts_conf FILE: the machine's configuration with the default set's folders.
write_default_fonts_conf() {
  local file="$1" dir
  {
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    while read -r dir; do echo "  <dir>$dir</dir>"; done < <(default_font_dirs)
    echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
    echo '  <cachedir>/var/cache/fontconfig</cachedir>'
    echo '  <cachedir prefix="xdg">fontconfig</cachedir>'
    echo '</fontconfig>'
  } >"$file"
  # The folders' caches are the system's: build any that is missing now, not in a measured run.
  FONTCONFIG_FILE="$file" fc-cache >/dev/null 2>&1 || true
}

# font_faces [CONFIG]: the number of font faces a program sees under CONFIG.
font_faces() {
  if [[ -n "${1:-}" ]]; then
    FONTCONFIG_FILE="$1" fc-list | wc -l
  else
    fc-list | wc -l
  fi
}

# (awk reads the whole list: a reader that stops early would fail the pipe under pipefail)
noto_installed() { fc-list : family 2>/dev/null | awk '/^Noto/ { n++ } END { exit n == 0 }'; }

# install_noto: the full set on demand (root, or sudo); never needed by the tests.
install_noto() {
  noto_installed && return 0
  local sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq fonts-noto >/dev/null
}

# font_sets_to_run WHICH: "full default" for both, else the one asked for. The full set needs
# Noto: without it, it would only repeat the default set.
font_sets_to_run() {
  local which="$1" sets=()
  case "$which" in
    both) sets=(full default) ;;
    full | default) sets=("$which") ;;
    *) echo "unknown font set: $which (both, full or default)" >&2; return 2 ;;
  esac
  if [[ " ${sets[*]} " == *" full "* ]] && ! noto_installed; then
    echo "note: the Noto fonts are not installed (apt-get install fonts-noto, or --install-fonts):" \
      "the full set is left out" >&2
    sets=("${sets[@]/full/}")
  fi
  echo "${sets[@]}"
}

# The benches' font options. font_option ARG takes --fonts=both|full|default and
# --install-fonts, and fails for any other argument; choose_font_sets then installs what was
# asked for and sets SETS to the sets to run.
FONTS=both
INSTALL_FONTS=""
font_option() {
  case "$1" in
    --fonts=*) FONTS="${1#--fonts=}" ;;
    --install-fonts) INSTALL_FONTS=1 ;;
    *) return 1 ;;
  esac
}
choose_font_sets() {
  if [[ -n "$INSTALL_FONTS" ]]; then install_noto; fi
  SETS="$(font_sets_to_run "$FONTS")" || exit 2
  [[ -n "$SETS" ]] || { echo "no font set to run" >&2; exit 1; }
}

# use_font_set SET DEFAULT_CONF: the programs started from here on run under SET.
use_font_set() {
  if [[ "$1" == default ]]; then
    export FONTCONFIG_FILE="$2"
  else
    unset FONTCONFIG_FILE
  fi
}
