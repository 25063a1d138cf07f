#!/bin/sh
# Runs the layer check CHECK on the tree in the current folder (its src/). With a file
# expected.txt there the check must fail and print exactly that; without, it must pass
# and print nothing.
check=$1
out=$(sh "$check" src)
status=$?
want_status=0
want=
if [ -f expected.txt ]; then
  want_status=1
  want=$(cat expected.txt)
fi
if [ "$status" -ne "$want_status" ] || [ "$out" != "$want" ]; then
  echo "status $status, expected $want_status; output:"
  echo "$out"
  echo "expected:"
  echo "$want"
  exit 1
fi
