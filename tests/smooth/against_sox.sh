#!/usr/bin/env bash
# The editor runs Smooth/Enhance on a sweep; away from the borders the result is the same
# one-pole filter as SoX's biquad with b0 = (1 - a) * g and a1 = +/-a (to within two steps:
# truncation here, rounding there, and a start from the sample before the selection), and the
# borders come back unchanged. Undo restores the input.
source "$(dirname "$0")/../support/e2e.bash"

sox -D -n -r 8000 -c 1 -b 16 "$work/in.wav" synth 1 sine 50-3950 vol 0.15
samples "$work/in.wav" >"$work/in.txt"

# operation, pole a = e^(-6.2831853 fc), gain g, sign of the pole
while read -r op fc g sign; do
    a="$(awk -v fc="$fc" 'BEGIN { printf "%.12f", exp(-6.2831853 * fc) }')"
    b0="$(awk -v a="$a" -v g="$g" 'BEGIN { printf "%.12f", (1 - a) * g }')"
    a1="$(awk -v a="$a" -v s="$sign" 'BEGIN { printf "%.12f", s * a }')"
    zelmar run "Smooth/Enhance" "$(winpath "$work/in.wav")" -o "$(winpath "$work/out$op.wav")" \
        --params "$op" --select 100s..7900s --undo-check
    sox -D "$work/in.wav" "$work/ref$op.wav" biquad "$b0" 0 0 1 "$a1" 0
    samples "$work/out$op.wav" >"$work/out.txt"
    samples "$work/ref$op.wav" >"$work/ref.txt"
    paste "$work/in.txt" "$work/out.txt" "$work/ref.txt" | awk -v op="$op" '
        { n = NR - 1 }
        n < 100 || n > 7899 { if ($1 != $2) outside++ }
        n == 100 || n == 7899 { if ($1 != $2) border++ }
        n >= 300 && n <= 7883 { d = $2 - $3; if (d < 0) d = -d; if (d > 2) far++; if ($1 != $2) moved++ }
        END {
            if (outside) print "op " op ": frames outside the selection changed"
            if (border) print "op " op ": border frames changed"
            if (far) print "op " op ": " far " frames differ from the biquad by more than 2"
            if (!moved) print "op " op ": nothing filtered"
            exit (outside || border || far || !moved)
        }' || fail "Smooth/Enhance $op"
done <<'TABLE'
-3 0.06 1 -1
-1 0.25 1 -1
3 0.1 3.1 1
5 0.05 5.6 1
TABLE

finish
