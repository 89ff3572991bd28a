# shellcheck shell=bash
# Stand-ins for the commands scripts/install-deps runs, sourced by the deps checks. Nothing is
# installed: dpkg-query prints WORK/status ("NAME ARCH STATUS" lines), dpkg --print-foreign-architectures
# prints WORK/foreign, and id -u prints WORK/uid. Every apt-get, dpkg --add-architecture and
# dpkg --configure -a is
# written to WORK/calls as "SUDO_USER|DEBIAN_FRONTEND|COMMAND ARGS...", through sudo or not. sudo
# clears the environment as sudo's env_reset does, so a variable reaches apt-get only on sudo's command
# line. apt-get fails (status 100, after a screenful of lines and an error) while WORK/apt-fails exists:
# every apt-get when it is empty, else the subcommands it names (one a line).
#
# apt's lists are WORK/lists (APT_CONFIG, which the real apt-config reads, points there); they start
# with a Packages file that does not know clang. apt-get update fills them from WORK/archive: a Packages
# file, and WORK/archive/clang, what apt-cache depends clang prints once the lists know clang (nothing
# is known of clang when it is missing). Without it apt-cache fails as apt's does.
#
#   make_stand_ins WORK      puts them in WORK/bin; PATH="WORK/bin:$PATH" uses them
#   set_lists WORK none|stale|current   no Packages file; one without clang; one with WORK/archive's clang
#   as_release WORK CODENAME COMMAND...  COMMAND with /etc/os-release naming CODENAME, in a mount
#                                        namespace of its own (as root, or in a user namespace)
make_stand_ins() {
  local work=$1
  mkdir -p "$work/bin"
  : >"$work/status"
  : >"$work/foreign"
  : >"$work/calls"
  echo 0 >"$work/uid"
  mkdir -p "$work/lists" "$work/archive"
  printf 'Dir::State::Lists "%s/lists/";\n' "$work" >"$work/apt.conf"
  export APT_CONFIG=$work/apt.conf
  printf '%s\n' 'clang' '  Depends: clang-21' '  Breaks: <clang-3.2>' '  Replaces: <clang-3.2>' \
    '  Replaces: clang-tools' >"$work/archive/clang"
  set_lists "$work" stale
  cat >"$work/bin/dpkg" <<STUB
#!/bin/sh
case "\$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$work/foreign" ;;
  --add-architecture) echo "\${SUDO_USER:-}|\${DEBIAN_FRONTEND:-}|dpkg \$*" >>"$work/calls" ;;
  *)
    case " \$* " in
      *" --configure -a "*) echo "\${SUDO_USER:-}|\${DEBIAN_FRONTEND:-}|dpkg \$*" >>"$work/calls" ;;
      *) exit 2 ;;
    esac
    ;;
esac
STUB
  cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
cat "$work/status"
STUB
  cat >"$work/bin/id" <<STUB
#!/bin/sh
[ "\$1" = -u ] && cat "$work/uid"
STUB
  cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\${SUDO_USER:-}|\${DEBIAN_FRONTEND:-}|apt-get \$*" >>"$work/calls"
sub="" skip=""
for a; do
  if [ -n "\$skip" ]; then skip=""; continue; fi
  case "\$a" in
    -o) skip=1 ;;
    -*) ;;
    *) sub=\$a; break ;;
  esac
done
if [ -e "$work/apt-fails" ] && { ! [ -s "$work/apt-fails" ] || grep -qx "\$sub" "$work/apt-fails"; }; then
  seq -f 'Get:%g http://deb.debian.org/debian bookworm/main amd64 Packages' 1 200
  echo "E: Unable to locate package not-in-the-archive" >&2
  exit 100
fi
if [ "\$sub" = update ]; then
  rm -f "$work/lists/"*
  : >"$work/lists/deb.debian.org_debian_dists_forky_main_binary-amd64_Packages.lz4"
  if [ -e "$work/archive/clang" ]; then cp "$work/archive/clang" "$work/lists/clang"; fi
fi
exit 0
STUB
  cat >"$work/bin/apt-cache" <<STUB
#!/bin/sh
if [ "\$*" = "depends clang" ] && [ -e "$work/lists/clang" ] && ls "$work/lists/" | grep -q _Packages; then
  cat "$work/lists/clang"
  exit 0
fi
echo "E: No packages found" >&2
exit 100
STUB
  cat >"$work/bin/sudo" <<STUB
#!/bin/sh
exec env -i PATH="$work/bin:/usr/bin:/bin" SUDO_USER=tester "\$@"
STUB
  chmod +x "$work/bin"/*
}

set_lists() {
  local work=$1
  rm -f "$work/lists/"*
  case "$2" in
    none) ;;
    stale) : >"$work/lists/deb.debian.org_debian_dists_forky_main_binary-amd64_Packages" ;;
    current)
      : >"$work/lists/deb.debian.org_debian_dists_forky_main_binary-amd64_Packages"
      cp "$work/archive/clang" "$work/lists/clang"
      ;;
  esac
}

# namespaces_work: as_release can run here.
namespaces_work() {
  as_release "$1" probe true 2>/dev/null
}

as_release() {
  local work=$1 codename=$2
  shift 2
  printf 'PRETTY_NAME="Debian GNU/Linux (%s)"\nID=debian\nVERSION_CODENAME=%s\n' "$codename" "$codename" \
    >"$work/os-release"
  local namespace=(unshare --mount --propagation private)
  [ "$(/usr/bin/id -u)" -eq 0 ] || namespace=(unshare --map-root-user --mount --propagation private)
  # shellcheck disable=SC2016 # the inner shell expands them
  "${namespace[@]}" -- /bin/sh -c 'mount --bind "$1" /etc/os-release && shift && exec "$@"' sh \
    "$work/os-release" "$@"
}

# asked WORK: the packages apt-get install was asked for, space-separated in order.
asked() {
  sed -n 's/^[^|]*|[^|]*|apt-get .* install //p' "$1/calls" | awk '{ for (i = 1; i <= NF; i++) if ($i !~ /^-/) printf "%s%s", (n++ ? " " : ""), $i }'
}
