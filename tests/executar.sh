#!/usr/bin/env bash
# Compila e roda todos os testes do projeto.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux
cmake --build --preset linux -j 2
ctest --preset linux -j 2

# A suíte inteira de novo, sob AddressSanitizer e UndefinedBehaviorSanitizer.
cmake --preset asan
cmake --build --preset asan -j 2
ctest --preset asan -j 2

# Os alvos de fuzzing, cada um por um tempo limitado; pedem clang com o
# runtime do libFuzzer.
sonda=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$sonda/sonda.cpp"
if clang++ -fsanitize=fuzzer "$sonda/sonda.cpp" -o "$sonda/sonda" >/dev/null 2>&1; then
  cmake --preset fuzz
  cmake --build --preset fuzz -j 2
  ctest --preset fuzz -j 2
else
  echo "clang++ com o runtime do libFuzzer não encontrado: os alvos de fuzzing não foram rodados."
fi
rm -rf "$sonda"
