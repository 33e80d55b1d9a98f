# bash completion for zep: subcommands, their options, and files.
_zep() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "create sfx list test extract help" -- "$cur"))
    return
  fi
  case $prev in
    -C|--directory|-o|--output)
      if [ "${COMP_WORDS[1]}" = sfx ]; then COMPREPLY=($(compgen -f -- "$cur")); else COMPREPLY=($(compgen -d -- "$cur")); fi
      return ;;
    --stub|--script|--comment|--icon|--picture|--password-file|--stream|--acl)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    -m|--level) COMPREPLY=($(compgen -W "0 1 2 3 4 5" -- "$cur")); return ;;
    --method) COMPREPLY=($(compgen -W "auto lz ppmd" -- "$cur")); return ;;
    --version-info)
      COMPREPLY=($(compgen -W "Comments= CompanyName= FileDescription= FileVersion= InternalName= LegalCopyright= \
LegalTrademarks= OriginalFilename= PrivateBuild= ProductName= ProductVersion= SpecialBuild=" -- "$cur"))
      compopt -o nospace 2>/dev/null
      return ;;
  esac
  if [[ $cur == -* ]]; then
    local options="-q --quiet -v --verbose -h --help -y -n -p --password --password-file --password-env"
    case ${COMP_WORDS[1]} in
      create|sfx)
        options+=" -m --level --solid --no-filters --method --ppm-order --ppm-memory -C --directory --ctime --atime"
        options+=" --mtime --follow-links --encrypt-headers --legacy-key-derivation --volume-size --old-volume-names"
        options+=" --stream --acl"
        if [ "${COMP_WORDS[1]}" = sfx ]; then
          options+=" -o --output --stub --script --strict --icon --picture --version-info"
        else
          options+=" --comment --comment-utf16"
        fi ;;
      extract) options+=" -o --output --overwrite=always --overwrite=never --overwrite=ask" ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _zep zep
