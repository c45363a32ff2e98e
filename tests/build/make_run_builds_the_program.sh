#!/bin/sh
# "make run" builds the program and its program folder, and no test or
# benchmark: run from a fresh build tree, nothing else is made there.
# Arguments: the source folder.
set -eu
source=$1
tree=$(mktemp -d -t make-run.XXXXXX)
trap 'rm -rf "$tree"' EXIT

# Unoptimised, to keep the build short.
cmake -S "$source" -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 >"$tree.log" 2>&1 ||
    { cat "$tree.log"; rm -f "$tree.log"; exit 1; }
rm -f "$tree.log"
make -s -C "$source" program BUILD="$tree" JOBS=4 >/dev/null

status=0
for file in qeladdress qelhelp.html windows/NOTEPAD.exe windows/write.exe windows/progman.exe \
    windows/winfile.exe windows/find-program.sh; do
    if [ ! -f "$tree/$file" ]; then
        echo "not built: $file"
        status=1
    fi
done
others=$(find "$tree" -path "$tree/CMakeFiles" -prune -o -path "$tree/windows" -prune -o \
    -type f -perm -u+x ! -name qeladdress -print)
if [ -n "$others" ]; then
    echo "built besides the program:"
    echo "$others"
    status=1
fi
exit "$status"
