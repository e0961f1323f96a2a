#!/bin/sh
# The strip the package build uses (CMAKE_STRIP of the package preset): as Debian strips a package's
# programs and libraries, so that no compiler notes (.comment, .note) stay behind.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
