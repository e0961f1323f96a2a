# job_count SCRIPT VALUE: VALUE if it is a whole number of parallel jobs (1 or more); otherwise a
# message naming SCRIPT and exit status 2. Sourced by the test scripts and the demo for their -j option.
job_count() {
  if [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
    echo "$2"
  else
    echo "$1: -j takes a number of parallel jobs, 1 or more (got '$2')" >&2
    exit 2
  fi
}

# take_jobs_option SCRIPT ARG...: when the first ARG is -j N, -jN, --jobs N or --jobs=N, sets jobs
# to N and taken to the number of arguments it used; otherwise returns 1. A bad count ends the
# script with status 2 (explicitly: errexit does not reach into a function called as a condition).
take_jobs_option() {
  local script=$1
  shift
  case "$1" in
    -j|--jobs) jobs=$(job_count "$script" "${2-}") || exit 2; taken=2 ;;
    --jobs=*) jobs=$(job_count "$script" "${1#--jobs=}") || exit 2; taken=1 ;;
    -j*) jobs=$(job_count "$script" "${1#-j}") || exit 2; taken=1 ;;
    *) return 1 ;;
  esac
}
