#!/bin/sh
# This shell script was created by Vantrel: it joins the pieces back into
# golden.bin (2600 bytes) with cat.
cd "$(dirname -- "$0")" || exit 1
cat -- 'golden.001' 'golden.002' 'golden.003' > 'golden.bin' && echo 'File golden.bin successfully merged.'
