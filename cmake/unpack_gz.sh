#!/bin/sh
# unpack_gz.sh IN.gz OUT: unpacks one gzip file.
set -e
gzip -dc "$1" > "$2.part"
mv "$2.part" "$2"
