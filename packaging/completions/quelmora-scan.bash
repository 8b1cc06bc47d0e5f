# SPDX-License-Identifier: Apache-2.0
# bash completion for quelmora-scan

_quelmora_scan()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --format)
            COMPREPLY=($(compgen -W 'text jsonl csv tsv' -- "$cur"))
            return
            ;;
        -o | --output | --files-from | --resume)
            _filedir
            return
            ;;
        -j | --jobs | --image-limit | --pdf-dpi | --max-depth | --shard | --ext | -E | --exclude)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-h --help -V --version -q --quiet --progress --stats
            -0 --null --files-from --ext -E --exclude --no-hidden --max-depth --follow
            -o --output --format --one-row-per-code --csv-for-spreadsheets --no-code-ok
            -j --jobs --image-limit --pdf-dpi --per-image-tools --window-rows --shard --resume' -- "$cur"))
        return
    fi
    _filedir
} &&
    complete -F _quelmora_scan quelmora-scan
