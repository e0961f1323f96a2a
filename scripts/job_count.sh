# job_count SCRIPT VALUE: VALUE if it is a whole number of parallel jobs (1 or more); otherwise a
# message naming SCRIPT and exit status 2. Sourced by the test scripts for their -j option.
job_count() {
  if [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
    echo "$2"
  else
    echo "$1: -j takes a number of parallel jobs, 1 or more (got '$2')" >&2
    exit 2
  fi
}
