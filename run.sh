#!/bin/sh
# Installs what is missing, builds the Release programs and starts the window program.
set -e
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARVELIN_BUILD_TESTS=OFF -DTARVELIN_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  exec ./build/bin/tarvelin "$@"
fi
echo "Нет графического дисплея: проверяю пример таблицы программой tarvelin-check."
exec ./build/bin/tarvelin-check examples/ряды.csv
