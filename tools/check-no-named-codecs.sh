#!/usr/bin/env bash
# Fails when a source names code page 932 or 1252 in a narrow string, the
# kind QStringDecoder and QStringEncoder take: those come from our own
# tables, since a Qt without ICU has no converter of that name.
# Usage: tools/check-no-named-codecs.sh [folder]   (default: src/)
set -euo pipefail
folder="${1:-$(dirname "$0")/../src}"
names='windows-?31j|cswindows31j|windows-932|x-ms-cp932|ms-?932|cp-?932|ibm-?943|ms_kanji|csshiftjis|x-sjis|s[-_]?jis|shift[-_ ]?jis|windows-1252|x-cp1252|cp-?1252|ibm-?5348|ms-ansi'
# A narrow literal that is such a name: not QStringLiteral("..."), u"...",
# U"...", L"...", u8"...", which are text to show.
found=$(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 \
    | xargs -0 perl -ne 'print "$ARGV:$.: $_" if /(?<![uUL8\w])(?<!QStringLiteral\()"(?:'"$names"')"/i; close ARGV if eof')
if [ -n "$found" ]; then
    echo "Code page 932 and 1252 must come from the built-in tables, not by name:" >&2
    echo "$found" >&2
    exit 1
fi
echo "no code page 932 or 1252 converter is built by name in $folder"
