@echo off
:
: This batch (.bat) file was created by Vantrel
: It joins the pieces back into the original file with copy /b.
:
: Output file name: golden.bin   Size: 2,600 bytes
: Split file names: golden.001-003
:
: Be sure the split files are in the same directory
: as this batch (.bat) file.
:
: Double-click this batch (.bat) file to start the merge.
:
copy /b "golden.001" "golden.bin"
copy /b "golden.bin"+"golden.002"
copy /b "golden.bin"+"golden.003"
echo File golden.bin successfully merged.
