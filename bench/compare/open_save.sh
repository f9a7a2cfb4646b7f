#!/usr/bin/env bash
# Opening and saving a drawing of N lines, qscad against ezdxf (the Python
# library a user would script the same job with), side by side on the same
# file: whole-process wall time and peak memory.
#   bench/compare/open_save.sh [QSCAD] [COUNTS...]     (default 10000 100000)
set -u
qscad=${1:-build/release/bin/qscad}; shift || true
counts=("$@"); [ ${#counts[@]} -eq 0 ] && counts=(10000 100000)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3
if ! "$py" -c "import ezdxf" 2>/dev/null; then echo "open_save: ezdxf missing (scripts/install-deps.sh installs python3-ezdxf)"; py=""; fi
measure() { /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1; }
printf "%-10s %10s | %-18s | %-18s\n" entities "file MiB" "qscad s / MiB" "ezdxf s / MiB"
for n in "${counts[@]}"; do
  file="$work/lines-$n.dxf"
  cat > "$work/make.lsp" <<LSP
(setq i 0)
(repeat $n (entmake (list '(0 . "LINE") (cons 10 (list i 0.0 0.0)) (cons 11 (list i 10.0 0.0)))) (setq i (1+ i)))
(command "SAVEAS" "$file")
LSP
  "$qscad" run --no-module --new-drawing "$work/new-$n.dxf" "$work/make.lsp" > /dev/null || exit 1
  echo "(command \"SAVEAS\" \"$work/out-$n.dxf\")" > "$work/save.lsp"
  read -r qt qm <<< "$(measure "$qscad" run --no-module --drawing "$file" "$work/save.lsp")"
  et="-"; em="-"
  if [ -n "$py" ]; then
    read -r et em <<< "$(measure "$py" -c "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); d.saveas(sys.argv[2])" "$file" "$work/ez-$n.dxf")"
    em=$((em / 1024))
  fi
  size=$(( $(stat -c %s "$file") / 1048576 ))
  printf "%-10s %10s | %8s / %-7s | %8s / %-7s\n" "$n" "$size" "$qt" "$((qm / 1024))" "$et" "$em"
done
