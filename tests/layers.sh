#!/usr/bin/env bash
# The conversion core never reaches up into the window: no file of the core's folders includes a file of
# src/app or of a ui/ folder, nor a widget header. Prints each offending line.
set -u
src="$1/src"
bad=$(cd "$src" && grep -rnE '#include +[<"](app/|ui/|[a-z]+/ui/|QtWidgets|QWidget|QDialog|QMessageBox)' \
  tasks dvd profiles convert preview cli subtitles shelf queue --include='*.h' --include='*.cpp' \
  | grep -vE '^(dvd|profiles|preview)/ui/')
if [ -n "$bad" ]; then
  echo "The core includes window code:"
  echo "$bad"
  exit 1
fi

# The conversion's rooms lean only on the rooms below them: the run on the engines, the engines on the
# rest, the stream reading, picture analysis and output checks on neither; the encoders' and the media
# libraries' rooms on no other room of the conversion. Each line: a room, and the rooms it never includes.
status=0
while read -r room forbidden; do
  bad=$(cd "$src" && grep -rnE "#include +\"convert/($forbidden)/" "$room" --include='*.h' --include='*.cpp')
  if [ -n "$bad" ]; then
    echo "$room reaches into a room above it ($forbidden):"
    echo "$bad"
    status=1
  fi
done <<'ROOMS'
convert/engines run
convert/checks run|engines|encoders
convert/pictures run|engines|checks|encoders
convert/stream run|engines|checks|pictures|encoders
convert/encoders run|engines|checks|pictures|stream|media
convert/media run|engines|checks|pictures|stream|encoders
subtitles run|engines|checks|encoders
dvd convert
ROOMS
exit $status
