# SPDX-License-Identifier: Apache-2.0
# fish completion for quelmora-scan

complete -c quelmora-scan -s h -l help -d 'Show the help'
complete -c quelmora-scan -s V -l version -d 'Show the version and the libraries it was built with'
complete -c quelmora-scan -s q -l quiet -d 'Show nothing on standard error but errors'
complete -c quelmora-scan -l progress -d 'Show progress also when standard error is not a terminal'
complete -c quelmora-scan -l stats -d 'Sum the run up at the end'
complete -c quelmora-scan -s 0 -l null -d 'Paths in lists are separated by NUL'
complete -c quelmora-scan -l files-from -r -F -d 'Read image paths from a file (- for standard input)'
complete -c quelmora-scan -l ext -x -d 'In folders, take only these extensions'
complete -c quelmora-scan -s E -l exclude -x -d 'In folders, leave out names or paths matching a glob'
complete -c quelmora-scan -l no-hidden -d 'In folders, leave out dot-files and dot-folders'
complete -c quelmora-scan -l max-depth -x -d 'In folders, go this many levels deep at most'
complete -c quelmora-scan -l follow -d 'In folders, enter links to folders'
complete -c quelmora-scan -s o -l output -r -F -d 'Write the results to a file'
complete -c quelmora-scan -l format -x -a 'text jsonl csv tsv' -d 'Output format'
complete -c quelmora-scan -l one-row-per-code -d 'In csv and tsv, a row per code'
complete -c quelmora-scan -l csv-for-spreadsheets -d 'Defuse cells a spreadsheet would run as formulas'
complete -c quelmora-scan -l no-code-ok -d 'Images without a code count as success in the exit status'
complete -c quelmora-scan -s j -l jobs -x -d 'Decode with this many worker processes'
complete -c quelmora-scan -l image-limit -x -d 'Time limit of one image, in seconds'
complete -c quelmora-scan -l pdf-dpi -x -d 'Render PDF pages at this resolution (dots per inch)'
complete -c quelmora-scan -l per-image-tools -d "Run the window's scan run, one tool process per image"
complete -c quelmora-scan -l window-rows -d "The window's rows, byte for byte"
complete -c quelmora-scan -l shard -x -d 'Scan share K of N of the images'
complete -c quelmora-scan -l resume -r -F -d 'Pass over the images an earlier jsonl output holds'
