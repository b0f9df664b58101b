#!/usr/bin/env bash
# Compila e roda todos os testes do projeto.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux
cmake --build --preset linux -j 2
ctest --preset linux -j 2
