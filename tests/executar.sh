#!/usr/bin/env bash
# Compila e roda todos os testes do projeto, em estágios, cada um com todos
# os núcleos: o programa como o README o compila, a compilação normal com os
# testes, o laço portátil sozinho, o .exe sob o Wine, os sanitizadores e o
# fuzzing, em duas filas ao mesmo tempo (no fim deste arquivo). O que cada
# estágio escreve vai para build/registros/<estágio>.log; o de um estágio que
# falha aparece aqui no fim. Um estágio que falha não impede os outros: todos
# rodam, o comando termina com um resumo de todos (passou, falhou ou pulado, e
# o tempo) e sai com 1 se algum falhou.
set -uo pipefail
cd "$(dirname "$0")/.."

nucleos=$(nproc)
registros=build/registros
# O estado com que um estágio diz que foi pulado (o motivo é a sua última linha).
PULADO=77

# As implementações dos laços em blocos que o processador tem, da pior para a
# melhor.
implementacoes_do_processador() {
  local flags
  flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)
  tem() { for f in "$@"; do [[ " $flags " == *" $f "* ]] || return 1; done; }
  echo portatil
  [[ "$(uname -m)" == x86_64 ]] || return 0
  echo sse2
  tem avx2 bmi1 bmi2 popcnt || return 0
  echo avx2
  tem avx512f avx512bw avx512vbmi avx512_vbmi2 && echo avx512
  return 0
}
# O programa usa a melhor sozinho; as suítes de ponta a ponta rodam também
# com cada uma das outras, forçada pela variável UTF8_PARA_ANSI_IMPLEMENTACAO
# no mesmo programa e no mesmo .exe (tests/suites_python.cmake).
mapfile -t implementacoes < <(implementacoes_do_processador)
outras=$(IFS=';'; echo "${implementacoes[*]:0:${#implementacoes[@]}-1}")

# --- Os estágios; cada um roda num subshell com set -e, e o seu estado é o
# do primeiro comando que falhou. ---

# Configura, compila e testa com um preset (configuração, compilação e testes
# de mesmo nome); o resto dos argumentos vai para a configuração.
compilar_e_testar() {
  local preset=$1 estado=0
  shift
  cmake --preset "$preset" "$@"
  cmake --build --preset "$preset" -j "$nucleos"
  ctest --preset "$preset" -j "$nucleos" || estado=$?
  # Os avisos das suítes (execuções refeitas sob o Wine) vão para o registro
  # também quando os seus testes passam: o CTest só mostra a saída dos que
  # falham, e a de todos fica no LastTest.log da pasta de compilação (a do
  # preset windows_testes é build/windows).
  grep -ah 'AVISO: ' "build/${preset%_testes}/Testing/Temporary/LastTest.log" || true
  return "$estado"
}

# O primeiro comando do README: só o programa, sem os testes nem o GoogleTest.
estagio_programa() {
  cmake --preset linux
  cmake --build --preset linux -j "$nucleos"
}

# A compilação normal, com os testes de unidade e as suítes de ponta a ponta.
estagio_linux() {
  compilar_e_testar testes -DIMPLEMENTACOES_TESTADAS="$outras"
}

# O laço portátil sozinho, compilado sem os vetoriais, como numa arquitetura
# que não os tem (as falhas de arquivos não dependem dele e ficam de fora).
estagio_portatil() {
  compilar_e_testar portatil
}

# O .exe compilado de forma cruzada e testado sob o Wine: a suíte do Windows
# com o .exe tirado do zip, a janela e a tabela contra o próprio sistema. Sem
# o compilador cruzado, o Wine, o tmux, o servidor X virtual e as ferramentas
# que leem a janela e o .exe, ou os idiomas, o estágio é pulado, e o motivo é
# dito; com EXIGIR_SUITE_WINDOWS=1 (na CI) pular é uma falha.
estagio_windows() {
  local faltas=() programa idioma
  for programa in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver tmux \
    Xvfb xdotool import wrestool; do
    command -v "$programa" >/dev/null || faltas+=("o programa $programa")
  done
  for idioma in pt_BR ru_RU ja_JP hi_IN; do
    locale -a 2>/dev/null | grep -qix "$idioma\.utf-\?8" || faltas+=("o idioma $idioma.UTF-8")
  done
  if ((${#faltas[@]})); then
    echo "(Debian: apt-get install g++-mingw-w64-x86-64-posix wine wine64 tmux xvfb xdotool" \
         "imagemagick icoutils locales, e os idiomas em /etc/locale.gen + locale-gen.)"
    echo "falta $(IFS=,; echo "${faltas[*]}" | sed 's/,/, /g')"
    if [[ "${EXIGIR_SUITE_WINDOWS:-0}" == 1 ]]; then
      echo "EXIGIR_SUITE_WINDOWS=1: a suíte do Windows não pode ser pulada."
      return 1
    fi
    return "$PULADO"
  fi
  compilar_e_testar windows_testes -DIMPLEMENTACOES_TESTADAS="$outras"
}

# A suíte inteira de novo, sob AddressSanitizer e UndefinedBehaviorSanitizer.
estagio_asan() {
  compilar_e_testar asan
}

# Os alvos de fuzzing, cada um por um tempo limitado e todos ao mesmo tempo;
# pedem clang com o runtime do libFuzzer.
estagio_fuzz() {
  local sonda
  sonda=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$sonda/sonda.cpp"
  if ! clang++ -fsanitize=fuzzer "$sonda/sonda.cpp" -o "$sonda/sonda" >/dev/null 2>&1; then
    rm -rf "$sonda"
    echo "falta o clang++ com o runtime do libFuzzer"
    return "$PULADO"
  fi
  rm -rf "$sonda"
  compilar_e_testar fuzz
}

# --- A execução de cada estágio e o resumo ---

mkdir -p "$registros"
rm -f "$registros"/.*.resultado

tempo() {
  local s=$1
  if ((s >= 60)); then printf '%d min %02d s' $((s / 60)) $((s % 60)); else printf '%d s' "$s"; fi
}

# O resultado de um estágio: o estado, a duração em segundos e uma nota (a
# linha de fecho do CTest, ou por que foi pulado), um por linha, num arquivo
# ao lado do registro.
resultado() {
  echo "$registros/.$1.resultado"
}

linha_do_estagio() {
  local nome=$1 estado duracao nota situacao
  { read -r estado; read -r duracao; read -r nota; } <"$(resultado "$nome")"
  case $estado in
    0) situacao=passou ;;
    "$PULADO") situacao=pulado ;;
    *) situacao=FALHOU ;;
  esac
  printf '%-9s %-7s %11s   %s\n' "$nome" "$situacao" "$(tempo "$duracao")" "$nota"
}

rodar_estagio() {
  local nome=$1 registro="$registros/$1.log" inicio estado nota
  inicio=$(date +%s)
  printf '== %s começou (registro em %s)\n' "$nome" "$registro"
  (set -euo pipefail; "estagio_$nome") >"$registro" 2>&1 </dev/null
  estado=$?
  if ((estado == PULADO)); then
    nota=$(tail -n 1 "$registro")
  else
    nota=$(grep -E '^[0-9]+% tests passed' "$registro" | tail -n 1)
  fi
  printf '%s\n%s\n%s\n' "$estado" $(($(date +%s) - inicio)) "$nota" >"$(resultado "$nome")"
  linha_do_estagio "$nome"
  grep -a 'AVISO: ' "$registro" | sort -u
}

# Duas filas ao mesmo tempo. Numa, o laço portátil, que passa a maior parte
# do tempo num só teste (o arquivo de 2 GiB lido em pedaços pequenos), e
# depois o fuzzing, três núcleos por um minuto; na outra, as compilações e os
# testes que ocupam todos os núcleos.
inicio=$(date +%s)
(for estagio in portatil fuzz; do rodar_estagio "$estagio"; done) &
for estagio in programa linux asan windows; do
  rodar_estagio "$estagio"
done
wait
estagios=(programa linux portatil windows asan fuzz)

# A saída de cada estágio que falhou, sem as linhas dos testes que passaram e
# as do progresso da compilação; de uma muito longa, o fim.
falhos=() pulados=()
for nome in "${estagios[@]}"; do
  read -r estado <"$(resultado "$nome")"
  ((estado == 0)) && continue
  if ((estado == PULADO)); then
    pulados+=("$nome")
    continue
  fi
  falhos+=("$nome")
  registro="$registros/$nome.log"
  printf '\n== O estágio %s falhou (estado %d); o registro inteiro está em %s\n' \
    "$nome" "$estado" "$registro"
  grep -avE '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^\[ *[0-9]+%\] ' \
    "$registro" | tail -n 400
done

printf '\n== Resumo (%s ao todo)\n' "$(tempo $(($(date +%s) - inicio)))"
for nome in "${estagios[@]}"; do
  linha_do_estagio "$nome"
done
echo "Estágios que passaram: $((${#estagios[@]} - ${#falhos[@]} - ${#pulados[@]})); que" \
  "falharam: ${#falhos[@]}; pulados: ${#pulados[@]}."
if ((${#falhos[@]})); then
  echo "Falhou: ${falhos[*]}."
  exit 1
fi
