# shellcheck shell=bash
# Stand-ins for the commands scripts/install-deps runs, sourced by the deps checks. Nothing is
# installed: dpkg-query prints WORK/status ("NAME ARCH STATUS" lines), dpkg --print-foreign-architectures
# prints WORK/foreign, and id -u prints WORK/uid. Every apt-get and every dpkg --add-architecture is
# written to WORK/calls as "SUDO_USER|DEBIAN_FRONTEND|COMMAND ARGS...", through sudo or not. sudo
# clears the environment as sudo's env_reset does, so a variable reaches apt-get only on sudo's command
# line. apt-get fails (status 100, after a screenful of lines and an error) while WORK/apt-fails exists.
#
#   make_stand_ins WORK      puts them in WORK/bin; PATH="WORK/bin:$PATH" uses them
make_stand_ins() {
  local work=$1
  mkdir -p "$work/bin"
  : >"$work/status"
  : >"$work/foreign"
  : >"$work/calls"
  echo 0 >"$work/uid"
  cat >"$work/bin/dpkg" <<STUB
#!/bin/sh
case "\$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$work/foreign" ;;
  --add-architecture) echo "\${SUDO_USER:-}|\${DEBIAN_FRONTEND:-}|dpkg \$*" >>"$work/calls" ;;
  *) exit 2 ;;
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
if [ -e "$work/apt-fails" ]; then
  seq -f 'Get:%g http://deb.debian.org/debian bookworm/main amd64 Packages' 1 200
  echo "E: Unable to locate package not-in-the-archive" >&2
  exit 100
fi
exit 0
STUB
  cat >"$work/bin/sudo" <<STUB
#!/bin/sh
exec env -i PATH="$work/bin:/usr/bin:/bin" SUDO_USER=tester "\$@"
STUB
  chmod +x "$work/bin"/*
}

# asked WORK: the packages apt-get install was asked for, space-separated in order.
asked() {
  sed -n 's/^[^|]*|[^|]*|apt-get .* install //p' "$1/calls" | awk '{ for (i = 1; i <= NF; i++) if ($i !~ /^-/) printf "%s%s", (n++ ? " " : ""), $i }'
}
