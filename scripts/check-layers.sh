#!/bin/sh
# Fails when a file of src/ includes a layer above its own folder (every arrow of the folders points down:
# README, "Layout"), when a folder that should be plain C++ includes Qt, or when a test-only header
# (*_testing.h) is included by anything but its own .cpp.
set -e
cd "$(dirname "$0")/.."

# The folders each folder may include, its own first. A new folder of src/ needs a line here.
allowed() {
  case "$1" in
    app) echo "app report session chart levels run suggest export analysis check workbook settings dialogs common" ;;
    cli) echo "cli report session chart levels run suggest export analysis check workbook settings common" ;;
    report) echo "report chart session levels export run suggest analysis check workbook common" ;;
    chart) echo "chart session levels export run suggest analysis check workbook common" ;;
    session) echo "session levels run suggest export analysis check workbook common" ;;
    levels) echo "levels analysis check common" ;;
    run) echo "run suggest analysis check workbook common" ;;
    suggest) echo "suggest analysis check workbook common" ;;
    export) echo "export suggest analysis check workbook common" ;;
    analysis) echo "analysis check common" ;;
    check) echo "check common" ;;
    workbook) echo "workbook common" ;;
    settings) echo "settings common" ;;
    dialogs) echo "dialogs common" ;;
    common) echo "common" ;;
  esac
}
# The layers from the top down, as README's "Layout" lists them: every folder above may include only folders at
# or below its own place (checked on the table above, so the table and the list cannot drift apart).
ORDER="app cli report chart session levels run export suggest analysis check workbook settings dialogs common"
# Folders that include no Qt at all.
PLAIN="common check workbook analysis run suggest settings export session levels"

status=0
for folder in $ORDER; do
  below=$(echo " $ORDER " | sed "s/.* $folder / $folder /")
  for target in $(allowed "$folder"); do
    case "$below " in
      *" $target "*) ;;
      *) echo "check-layers: the table lets $folder/ include $target/, which stands above it in the order"; status=1 ;;
    esac
  done
done
for file in $(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort); do
  folder=${file#src/}
  folder=${folder%%/*}
  # The charts drawn with Qt belong to chart/; while they still sit in export/, they are checked as chart/.
  if [ "$folder" = export ] && [ ! -d src/chart ]; then
    case "$file" in
      *_chart.h | *_chart.cpp) folder=chart ;;
    esac
  fi
  ok=" $(allowed "$folder") "
  if [ "$ok" = "  " ]; then
    echo "check-layers: src/$folder/ has no line in the layer table of scripts/check-layers.sh"
    status=1
    continue
  fi
  # Quoted includes, and bracketed ones that name a folder of src/.
  # shellcheck disable=SC2013  # include names hold no blanks
  for include in $(sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' \
    -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\/[^>]*\)>.*/\1/p' "$file"); do
    case "$include" in
      */*) target=${include%%/*} ;;
      *) target=$folder ;;
    esac
    [ -d "src/$target" ] || continue
    case "$ok" in
      *" $target "*) ;;
      *) echo "check-layers: $file includes $include: $target/ is no layer below $folder/"; status=1 ;;
    esac
    case "$include" in
      *_testing.h)
        if [ "$file" != "src/${include%_testing.h}.cpp" ]; then
          echo "check-layers: $file includes the test-only $include"
          status=1
        fi
        ;;
    esac
  done
  case " $PLAIN " in
    *" $folder "*)
      if grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q|qt)' "$file"; then
        echo "check-layers: $file includes Qt, but $folder/ is plain C++"
        status=1
      fi
      ;;
  esac
done
[ "$status" -eq 0 ] && echo "check-layers: every include of src/ points down"
exit "$status"
