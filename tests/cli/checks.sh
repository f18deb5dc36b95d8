# Sourced by the command-line checks.
# expect STATUS MESSAGE COMMAND...: runs COMMAND and checks its exit status and
# the whole of its stderr.
expect() {
  status=$1 message=$2
  shift 2
  got=0
  "$@" >/dev/null 2>stderr || got=$?
  if [ "$got" != "$status" ] || [ "$(cat stderr)" != "$message" ]; then
    echo "$*: expected status $status and \"$message\", got $got and:"
    cat stderr
    exit 1
  fi
}
