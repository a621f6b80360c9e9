# bash completion for the briefing tools: their options, and file names: briefing sources
# (.b) for drevolt and briefedit (then briefedit's edits), briefing files (.brf in any case) for
# the others but drevolt-lsp, which takes none, and both for briefplay. Installed once under
# each program's name, as bash-completion loads a completion by the command's name.

# Adds the folders and the files matching the glob that begin with the word.
_briefing_tools_files() {
    local word=$1 glob=$2 name
    local IFS=$'\n'
    for name in $(compgen -f -- "$word"); do
        if [[ -d $name ]]; then
            COMPREPLY+=("$name")
        else
            # shellcheck disable=SC2053  # the glob is meant as a pattern
            [[ ${name##*/} == $glob ]] && COMPREPLY+=("$name")
        fi
    done
}

_briefing_tools() {
    local word=${COMP_WORDS[COMP_CWORD]} before=${COMP_WORDS[COMP_CWORD-1]}
    local options="--help --version" glob='*.[bB][rR][fF]' i
    COMPREPLY=()
    case ${1##*/} in
        drevolt)
            glob='*.b'
            options="-o -f --force -c --check -q --quiet --strict --help --version --"
            if [[ $before == -o ]]; then  # the briefing file to write: any name
                local IFS=$'\n'
                COMPREPLY=($(compgen -f -- "$word"))
                compopt -o filenames 2>/dev/null
                return
            fi
            ;;
        debrief)
            options="-o --help --version"
            if [[ $before == -o ]]; then  # the source to write: any name
                local IFS=$'\n'
                COMPREPLY=($(compgen -f -- "$word"))
                compopt -o filenames 2>/dev/null
                return
            fi
            ;;
        briefplay)
            options="--svg --at --html --json --serve --port --watch --rate -o -f --force --help --version"
            glob='*.@([bB]|[bB][rR][fF])'  # a source or a briefing file
            case $before in
                --svg)  # a folder
                    local IFS=$'\n'
                    COMPREPLY=($(compgen -d -- "$word"))
                    compopt -o filenames 2>/dev/null
                    return
                    ;;
                --html | -o)  # the file to write: any name
                    local IFS=$'\n'
                    COMPREPLY=($(compgen -f -- "$word"))
                    compopt -o filenames 2>/dev/null
                    return
                    ;;
                --at | --rate | --port) return ;;  # a moment or a number
            esac
            ;;
        drevolt-lsp)  # an editor starts it: options only
            COMPREPLY=($(compgen -W "--stdio --help --version" -- "$word"))
            return
            ;;
        briefedit)
            glob='*.b'
            options="-n --dry-run -f --force --help --version"
            # Options come before the source; after it, the edit's name, then its arguments.
            local given=0
            for ((i = 1; i < COMP_CWORD; i++)); do
                [[ $given -eq 0 && ${COMP_WORDS[i]} == -* ]] || given=$((given + 1))
            done
            if ((given == 1)); then
                COMPREPLY=($(compgen -W "shift time move set insert delete tag text" -- "$word"))
                return
            fi
            ((given == 0)) || return
            ;;
        *) options="--help --version --" ;;
    esac
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && options=""
    done
    if [[ $word == -* && -n $options ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$word"))
        return
    fi
    _briefing_tools_files "$word" "$glob"
    compopt -o filenames 2>/dev/null
}

complete -F _briefing_tools drevolt briefview debrief briefplay drevolt-lsp briefedit
