#!/usr/bin/env bash
# Opening and saving a drawing of N lines, qscad against ezdxf (the Python
# library a user would script the same job with), side by side on the same
# file: whole-process CPU time (user + system; the machine is shared, so
# wall time also counts waiting for a core) with the wall time beside it,
# peak memory, the CPU time per entity, and qscad's peak above the peak of
# the same run on an empty drawing.
#   bench/compare/open_save.sh [QSCAD] [COUNTS...]   (default 10000 100000 1000000)
# Set NO_EZDXF=1 to time qscad alone.
set -u
qscad=${1:-build/release/bin/qscad}; shift || true
counts=("$@"); [ ${#counts[@]} -eq 0 ] && counts=(10000 100000 1000000)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3
if [ -n "${NO_EZDXF:-}" ]; then py=""
elif ! "$py" -c "import ezdxf" 2>/dev/null; then echo "open_save: ezdxf missing (scripts/install-deps.sh installs python3-ezdxf)"; py=""; fi
# Prints "cpu-seconds wall-seconds peak-KiB".
measure() { /usr/bin/time -f "%U %S %e %M" "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.2f %s %s\n", $1 + $2, $3, $4 }'; }
make_drawing() {  # N FILE
  cat > "$work/make.lsp" <<LSP
(setq i 0)
(repeat $1 (entmake (list '(0 . "LINE") (cons 10 (list i 0.0 0.0)) (cons 11 (list i 10.0 0.0)))) (setq i (1+ i)))
(command "SAVEAS" "$2")
LSP
  "$qscad" run --no-module --new-drawing "$work/new.dxf" "$work/make.lsp" > /dev/null || exit 1
}
echo "(command \"SAVEAS\" \"$work/out.dxf\")" > "$work/save.lsp"
make_drawing 0 "$work/empty.dxf"
read -r _ _ base <<< "$(measure "$qscad" run --no-module --drawing "$work/empty.dxf" "$work/save.lsp")"
echo "qscad opening and saving an empty drawing: peak $((base / 1024)) MiB (the baseline below)"
printf "%-9s %8s | %-55s | %-27s | %s\n" entities "file MiB" "qscad CPU s (wall) / peak MiB / above base / µs each" \
  "ezdxf CPU s (wall) / MiB" "ezdxf/qscad CPU"
for n in "${counts[@]}"; do
  file="$work/lines-$n.dxf"
  make_drawing "$n" "$file"
  read -r qt qw qm <<< "$(measure "$qscad" run --no-module --drawing "$file" "$work/save.lsp")"
  et="-"; ew="-"; em="-"; ratio="-"
  if [ -n "$py" ]; then
    read -r et ew em <<< "$(measure "$py" -c "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); d.saveas(sys.argv[2])" "$file" "$work/ez.dxf")"
    em=$((em / 1024))
    ratio=$(awk -v e="$et" -v q="$qt" 'BEGIN { printf "%.1f×", e / (q > 0 ? q : 0.01) }')
  fi
  size=$(stat -c %s "$file")
  read -r mib per above <<< "$(awk -v s="$size" -v t="$qt" -v n="$n" -v m="$qm" -v b="$base" \
    'BEGIN { printf "%.1f %.2f %.0f", s / 1048576, t * 1e6 / n, (m - b) / 1024 }')"
  printf "%-9s %8s | %6s s (%5s) / %5s / %5s (%.1f× file) / %5s | %6s s (%6s) / %-6s | %s\n" "$n" "$mib" "$qt" \
    "$qw" "$((qm / 1024))" "$above" "$(awk -v a="$above" -v f="$mib" 'BEGIN { print a / f }')" "$per" "$et" "$ew" "$em" \
    "$ratio"
  rm -f "$file" "$work/out.dxf" "$work/ez.dxf"
done
