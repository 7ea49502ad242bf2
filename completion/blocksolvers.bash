# bash completion for the blocksolvers programs.
#
# blockrun, blockcomb and blockset take no arguments, so nothing is offered
# after them. blockcheck, blocksolve, blockgen and blockbatch complete their
# long options, read from their own --help (so a new option needs no change
# here), the values of the options that take a word, and file names for the
# operands.
# The same file is installed under each program's name in
# share/bash-completion/completions, where bash-completion looks for it.

# The long options that "$1 --help" lists at the start of its lines
# ("--svg", "--color="), one per line; asked once per program and shell.
_blocksolvers_options() {
  local program=$1 cache
  cache=_blocksolvers_options_${program//[^A-Za-z0-9]/_}
  if [[ -z ${!cache+set} ]]; then
    printf -v "$cache" '%s' "$(LC_ALL=C "$program" --help 2>/dev/null |
      sed -n 's/^ \{1,\}\(--[A-Za-z][-A-Za-z0-9]*=\{0,1\}\).*/\1/p')"
  fi
  printf '%s\n' "${!cache}"
}

# Completes the word COMP_CWORD of COMP_WORDS for the command $1.
_blocksolvers_complete() {
  local command=${1##*/}
  local cur=${COMP_WORDS[COMP_CWORD]-} prev="" option="" value
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  # bash splits "--color=al" into "--color", "=" and "al".
  if [[ $cur == "=" ]]; then
    option=$prev value=""
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    option=${COMP_WORDS[COMP_CWORD - 2]} value=$cur
  elif [[ $cur == --*=* ]]; then
    option=${cur%%=*} value=${cur#*=}
  elif [[ $prev == --* ]]; then
    # An option that takes its value as the next word (blocksolve --count
    # and blockgen --unique take theirs only after "=", so a file follows).
    case $prev in
      --svg | --csv | --json | --keep | --blockcomb-dir | --programs | --blockcomb-isolation)
        option=$prev value=$cur
        ;;
      --time-limit | --size | --block | --blocks | --heights | --hidden | --seed | --jobs) return 0 ;;
    esac
  fi
  case $option in
    --color | --colour)
      mapfile -t COMPREPLY < <(compgen -W "auto always never" -- "$value")
      return 0
      ;;
    --svg | --csv | --json)
      mapfile -t COMPREPLY < <(compgen -f -- "$value")
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --keep | --blockcomb-dir)
      mapfile -t COMPREPLY < <(compgen -d -- "$value")
      compopt -o filenames 2>/dev/null
      return 0
      ;;
    --blockcomb-isolation)
      mapfile -t COMPREPLY < <(compgen -W "auto mount-namespace user-namespace lock" -- "$value")
      return 0
      ;;
    --programs)
      # A comma-separated list: the names after the last comma, each offered
      # with the list before it.
      local before="" last=$value
      [[ $value == *,* ]] && before=${value%,*}, last=${value##*,}
      mapfile -t COMPREPLY < <(compgen -P "$before" -W "blockrun blockcomb blockset blocksolve" -- "$last")
      compopt -o nospace 2>/dev/null
      return 0
      ;;
    --?*)
      # A number or a seed: nothing to offer.
      return 0
      ;;
  esac
  if [[ $cur == -* && $cur != - ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_blocksolvers_options "$command")" -- "$cur")
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  compopt -o filenames 2>/dev/null
  return 0
}

# The solvers read BLOCK.IN and take no arguments at all.
_blocksolvers_no_arguments() {
  COMPREPLY=()
  return 0
}

complete -F _blocksolvers_complete blockcheck blocksolve blockgen blockbatch
complete -F _blocksolvers_no_arguments blockrun blockcomb blockset
