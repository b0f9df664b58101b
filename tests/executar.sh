#!/usr/bin/env bash
# Compila e roda todos os testes do projeto.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux
cmake --build --preset linux -j 2
ctest --preset linux -j 2

# As implementações dos laços em blocos que o processador tem, além da
# melhor (a da compilação normal) e da portátil (a do preset portatil): cada
# uma forçada numa compilação à parte, para a execução inteira, e a suíte de
# ponta a ponta com ela.
implementacoes_do_processador() {
  local flags
  flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)
  tem() { for f in "$@"; do [[ " $flags " == *" $f "* ]] || return 1; done; }
  [[ "$(uname -m)" == x86_64 ]] || return 0
  echo sse2
  tem avx2 bmi1 bmi2 popcnt || return 0
  echo avx2
  tem avx512f avx512bw avx512vbmi avx512_vbmi2 && echo avx512
  return 0
}
mapfile -t implementacoes < <(implementacoes_do_processador)
melhor=${implementacoes[-1]:-portatil}
for impl in "${implementacoes[@]}"; do
  [[ "$impl" == "$melhor" ]] && continue
  cmake --preset linux -B "build/impl-$impl" -DIMPLEMENTACAO="$impl" >/dev/null
  cmake --build "build/impl-$impl" -j 2 --target utf8_para_ansi
  echo "== ponta a ponta com a implementação $impl"
  python3 tests/ponta_a_ponta.py --programa "build/impl-$impl/utf8_para_ansi"
done

# O laço portátil sozinho, compilado sem os vetoriais, como numa arquitetura
# que não os tem (as falhas de arquivos não dependem dele e ficam de fora).
cmake --preset portatil
cmake --build --preset portatil -j 2
ctest --preset portatil -j 2

# --- Windows: o .exe compilado de forma cruzada, testado sob o Wine ---
# Sem o compilador cruzado, o Wine, o tmux, o servidor X virtual e as
# ferramentas que leem a janela e o .exe, ou os idiomas, a suíte é pulada, e
# o motivo é dito; com EXIGIR_SUITE_WINDOWS=1 (na CI) pular é uma falha.
faltas=()
for programa in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver tmux \
  Xvfb xdotool import wrestool; do
  command -v "$programa" >/dev/null || faltas+=("o programa $programa")
done
for idioma in pt_BR ru_RU ja_JP hi_IN; do
  locale -a 2>/dev/null | grep -qix "$idioma\.utf-\?8" || faltas+=("o idioma $idioma.UTF-8")
done
if ((${#faltas[@]})); then
  echo "Suíte do Windows PULADA: falta $(IFS=,; echo "${faltas[*]}" | sed 's/,/, /g')."
  echo "(Debian: apt-get install g++-mingw-w64-x86-64-posix wine wine64 tmux xvfb xdotool" \
       "imagemagick icoutils locales, e os idiomas em /etc/locale.gen + locale-gen.)"
  if [[ "${EXIGIR_SUITE_WINDOWS:-0}" == 1 ]]; then
    echo "EXIGIR_SUITE_WINDOWS=1: a suíte do Windows não pode ser pulada." >&2
    exit 1
  fi
else
  cmake --preset windows
  cmake --build --preset windows -j 2 --target package lancador_teste
  python3 tests/windows/teste_windows.py \
    --pacote build/windows/utf8_para_ansi-*-windows-x64.zip --comum tests/ponta_a_ponta.py
  # O mesmo .exe com cada outra implementação dos laços que o processador
  # tem, forçada para a execução inteira (a compilação normal usa a melhor).
  for impl in portatil "${implementacoes[@]}"; do
    [[ "$impl" == "$melhor" ]] && continue
    cmake --preset windows -B "build/windows-$impl" -DIMPLEMENTACAO="$impl" >/dev/null
    cmake --build "build/windows-$impl" -j 2 --target package
    echo "== suíte do Windows com a implementação $impl"
    python3 tests/windows/teste_windows.py \
      --pacote "build/windows-$impl"/utf8_para_ansi-*-windows-x64.zip --comum tests/ponta_a_ponta.py
  done
  # Fora de um shell: o duplo clique numa janela do Xvfb (as capturas dela
  # ficam em build/windows/artefatos_janela), o início sem console, os recursos.
  python3 tests/windows/teste_janela.py \
    --pacote build/windows/utf8_para_ansi-*-windows-x64.zip \
    --lancador build/windows/tests/windows/lancador_teste.exe \
    --artefatos build/windows/artefatos_janela
  # A tabela de codificação de 1252, 1251 e 1253 contra o veredito do próprio
  # sistema, para cada caractere do plano básico e cada implementação.
  cmake --build --preset windows -j 2 --target teste_tabela_do_sistema
  prefixo_wine=$(mktemp -d)
  env -u DISPLAY WINEPREFIX="$prefixo_wine/prefixo" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    wine build/windows/teste_tabela_do_sistema.exe || { rm -rf "$prefixo_wine"; exit 1; }
  WINEPREFIX="$prefixo_wine/prefixo" wineserver -k || true
  rm -rf "$prefixo_wine"
fi
# --- fim da parte do Windows ---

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
