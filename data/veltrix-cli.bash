# Bash completion of veltrix-cli: its options, and the values of those that
# take a value. Nothing is offered after "--", where the expression stands.
# Needs no helper of the bash-completion package, so it also works when
# sourced from ~/.bashrc.

# Every option, with what its value is: "-" for none, "text" for free text
# (nothing to offer), "file" for a file name, or the list of its words.
declare -gA _veltrix_cli_options=(
  [-c]=- [--complex]=-
  [-l]=text [--letters]=text
  [-1]=text [--first]=text
  [-2]=text [--second]=text
  [-3]=text [--third]=text
  [-n]=text [--times]=text
  [-d]='0 1 2 3 4 5 6 7 8 9' [--decimals]='0 1 2 3 4 5 6 7 8 9'
  [-t]=- [--time]=-
  [-f]=file [--file]=file
  [--format]='text json csv'
  [-s]=text [--sweep]=text
  [--plot]=file
  [--plot-size]=text
  [--title]=text [--xlabel]=text [--ylabel]=text [--yrange]=text
  [--log]='x y xy c xc yc xyc'
  [--plot-scale]=text
  [-j]=text [--jobs]=text
  [-h]=- [--help]=-
  [--version]=-
)

# Sets COMPREPLY to the values of option $1 that begin with $2.
_veltrix_cli_values() {
  local kind=${_veltrix_cli_options[$1]}
  case $kind in
    - | text) ;;
    file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$2")
      ;;
    *) mapfile -t COMPREPLY < <(compgen -W "$kind" -- "$2") ;;
  esac
}

_veltrix_cli() {
  COMPREPLY=()
  # Bash cuts "--decimals=3" into "--decimals" "=" "3": join them again.
  local -a words=()
  local i word
  for ((i = 1; i <= COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((${#words[@]} > 0)) && { [[ $word == = && ${words[-1]} == --* ]] ||
                                 [[ ${words[-1]} == --*= ]]; }; then
      words[-1]+=$word
    else
      words+=("$word")
    fi
  done
  local cur=${words[-1]}

  # The words before the current one: an option that takes a value takes the
  # next word whatever it begins with, as veltrix-cli reads it.
  local pending=
  for word in "${words[@]:0:${#words[@]}-1}"; do
    if [[ -n $pending ]]; then
      pending=
    elif [[ $word == -- ]]; then
      return 0
    elif [[ -n $word && $word != *=* && ${_veltrix_cli_options[$word]:--} != - ]]; then
      pending=$word
    fi
  done

  if [[ -n $pending ]]; then
    _veltrix_cli_values "$pending" "$cur"
  elif [[ $cur == --*=* ]]; then
    # Bash completes only the part after "=".
    _veltrix_cli_values "${cur%%=*}" "${cur#*=}"
  elif [[ -z $cur || $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${!_veltrix_cli_options[*]}" -- "$cur")
  fi
  return 0
}

complete -F _veltrix_cli veltrix-cli
