#!/bin/sh
# Runs one of the terminal's sample programs: a window with the class and
# title the other programs know it by (termctl peer), named by its CE
# executable, its messages and command lines logged in the device's state
# folder (.device/programs/NAME.messages.jsonl and NAME.args.jsonl).
#   program.sh EXE_NAME --class CLASS --title TITLE [peer options] -- [ARGS]
set -eu
: "${CE_ROOT:?the device root is not set}"
name=$1
shift
logs="$CE_ROOT/.device/programs"
mkdir -p "$logs"
exec termctl peer --exe "$name" --log "$logs/$name.messages.jsonl" --args-log "$logs/$name.args.jsonl" "$@"
