# Sourced by the scripts that start the real program: a home and XDG folders of its own in a new
# temporary folder, $work, removed on exit, so that no run reads or leaves the user's settings.
#   private_home NAME
private_home() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/kivo-$1-XXXXXX") || exit 1
  trap 'rm -rf "$work"' EXIT
  for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR; do
    mkdir -p "$work/$name"
    chmod 700 "$work/$name"
  done
  export HOME="$work/HOME" XDG_CONFIG_HOME="$work/XDG_CONFIG_HOME" XDG_DATA_HOME="$work/XDG_DATA_HOME"
  export XDG_RUNTIME_DIR="$work/XDG_RUNTIME_DIR"
}
