# Shared by the editor's end-to-end scripts (sourced; not a test itself): the common end-to-end
# helpers and the WAV fixtures.
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.bash"

# The good and bad WAV fixtures, made fresh for each script.
make_fixtures() { python3 "$ZFX_ROOT/tests/data/make_wavs.py" "$work/fx"; }
