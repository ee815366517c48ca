#!/usr/bin/env bash
# Checks the layering of docs/architecture.md:
#   - every project include ("folder/...") of a source folder names a folder that folder may use;
#   - Qt headers appear only in qt/, ui/ (not ui/logic/) and player/;
#   - with the player program given, that it carries no PDF, import or publishing code.
# Usage: tools/check_layering.sh <source folder> [<TurnleafPlayer>]
# Prints every breach and exits 1 when there is one.
set -euo pipefail

src="${1:?usage: check_layering.sh <source folder> [<TurnleafPlayer>]}"
player="${2:-}"
cd "$src"

failures=0
breach() {
  echo "layering: $*"
  failures=$((failures + 1))
}

# What each folder may include, besides itself. More specific folders come first.
allowed_for() {
  case "$1" in
    platform/*) echo "platform" ;;
    model/*) echo "platform model" ;;
    pdf/core/*) echo "platform pdf/core" ;;
    pdf/codecs/*) echo "platform pdf/core pdf/codecs" ;;
    pdf/*) echo "platform pdf" ;;
    production/*) echo "platform model pdf production" ;;
    qt/*) echo "platform model qt" ;;
    ui/logic/*) echo "platform model pdf production ui/logic" ;;
    ui/*) echo "platform model pdf production qt ui" ;;
    player/*) echo "platform model qt player" ;;
    *) echo "" ;;
  esac
}

qt_allowed() {
  case "$1" in
    ui/logic/*) return 1 ;;
    qt/* | ui/* | player/*) return 0 ;;
    *) return 1 ;;
  esac
}

may_use() {
  local file="$1" target="$2" folder
  for folder in $(allowed_for "$file"); do
    case "$target" in
      "$folder"/*) return 0 ;;
    esac
  done
  return 1
}

# Every include line of the source folders, as "file:line".
while IFS= read -r hit; do
  file="${hit%%:*}"
  line="${hit#*:}"
  if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    target="${BASH_REMATCH[1]}"
    # Only paths that name a project folder are judged; a file's own neighbours are named in full.
    case "$target" in
      platform/* | model/* | pdf/* | production/* | qt/* | ui/* | player/*)
        may_use "$file" "$target" || breach "$file includes $target"
        ;;
    esac
  elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*[/>]) ]]; then
    header="${line#*<}"
    qt_allowed "$file" || breach "$file includes Qt <${header%%>*}>"
  fi
done < <(find platform model pdf production qt ui player -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null |
  sort | xargs -r grep -HE '^[[:space:]]*#[[:space:]]*include')

if [[ -n "$player" ]]; then
  # Class names of the PDF library, the import and publishing workers and the authoring dialogs.
  forbidden='(^|[^A-Za-z0-9_])(TPDF[A-Za-z0-9_]*|TVellix[A-Za-z0-9_]*|TSmartPDF[A-Za-z0-9_]*|TImportThread|TImportForm|TPublishThread|TPublishForm|TProgressForm|TLoadProjectForm)([^A-Za-z0-9_]|$)'
  if ! symbols="$(nm -C "$player" 2>&1)"; then
    breach "nm could not read $player"
  else
    found="$(grep -E "$forbidden" <<<"$symbols" | grep -oE "$forbidden" | sed -E 's/^[^A-Za-z]//; s/[^A-Za-z0-9_]$//' | sort -u || true)"
    if [[ -n "$found" ]]; then
      breach "$(basename "$player") carries code it never runs: $(tr '\n' ' ' <<<"$found")"
    fi
  fi
fi

if ((failures > 0)); then
  echo "layering: $failures breach(es)"
  exit 1
fi
echo "layering: ok"
