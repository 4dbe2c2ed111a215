# Sourced by the tests that replay the games of tests/recordings/ (recorded in the window host by
# tools/record_recordings.sh) on several hosts, after they set source_dir and work. For each
# host it names, a test defines replay_on_HOST SCRIPT GAME_DIR, which replays the recording
# SCRIPT in GAME_DIR from the current directory, where the shots go, and answers its exit
# status. replay_recordings then plays every game in a fresh copy of the demo game directory
# less the files games.txt names: each host must end with the status games.txt gives and pass
# every expect-screen and expect-file line of the recording, and every host but the first must
# write the first one's mission.bat bytes and PNG at every shot. A failure names the recording,
# the host and the step. Then the deliberately broken recording of tests/recordings/broken/ (one
# screen's digest changed) must fail on every host, at its line.
#
# The results are counted by fail, pass and check (tests/support/checks.sh).
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
recordings="$source_dir/tests/recordings"

# play HOST NAME SCRIPT [without FILE...]: the script replayed by HOST in $work/NAME.HOST with
# its shots in $work/NAME.HOST.shots; sets played_status and played_err.
play() {
  local host=$1 name=$2 script=$3 dir="$work/$2.$1" f
  shift 3
  [ "${1:-}" = without ] && shift
  rm -rf "$dir" "$dir.shots"
  cp -r "$source_dir/data" "$dir"
  for f in "$@"; do rm -f "$dir/$f"; done
  mkdir -p "$dir.shots"
  played_err="$dir.err"
  (cd "$dir.shots" && "replay_on_$host" "$script" "$dir" >"$dir.out" 2>"$played_err")
  played_status=$?
}

# What a failed replay said: the step's line and its finding.
said() { tr '\r\n' '  ' <"$played_err" | head -c 400; }

# replay_recordings REFERENCE HOST...: every recording on REFERENCE and each HOST, compared as
# above; prints how many recordings were replayed and how many screens were compared.
replay_recordings() {
  local reference=$1 hosts=("$@") host name expected rest script shots shot
  local recordings_played=0 digests_checked=0 shots_compared=0
  while read -r name expected rest; do
    [ -n "$name" ] || continue
    script="$recordings/$name.script"
    [ -f "$script" ] || { fail "$name: games.txt names it, and there is no $name.script"; continue; }
    for host in "${hosts[@]}"; do
      # shellcheck disable=SC2086
      play "$host" "$name" "$script" $rest
      check "$name: the $host host ends with $expected (got $played_status: $(said))" \
        test "$played_status" -eq "$expected"
      check "$name: the $host host passes every check of the recording ($(said))" \
        sh -c '! grep -q "expect-" "$1"' sh "$played_err"
    done
    shots=$(cd "$work/$name.$reference.shots" && ls)
    check "$name: the $reference host writes a shot at each shot line ($(echo $shots))" \
      test "$(grep -c '^shot ' "$script")" -eq "$(echo "$shots" | grep -c .)"
    for host in "${hosts[@]:1}"; do
      check "$name: the $host host leaves the $reference host's mission.bat bytes" \
        cmp -s "$work/$name.$reference/mission.bat" "$work/$name.$host/mission.bat"
      check "$name: the $host host writes the $reference host's shots (its: $(cd "$work/$name.$host.shots" && ls | tr '\n' ' '))" \
        test "$shots" = "$(cd "$work/$name.$host.shots" && ls)"
      for shot in $shots; do
        check "$name: the shot $shot is the same picture on the $host host" \
          cmp -s "$work/$name.$reference.shots/$shot" "$work/$name.$host.shots/$shot"
        shots_compared=$((shots_compared + 1))
      done
    done
    recordings_played=$((recordings_played + 1))
    digests_checked=$((digests_checked + ${#hosts[@]} * $(grep -c '^expect-screen ' "$script")))
  done <"$recordings/games.txt"
  check "every recording of the folder is in games.txt" \
    test "$(cd "$recordings" && ls *.script | sed 's/\.script$//' | sort)" = "$(cut -d' ' -f1 "$recordings/games.txt" | sort)"
  echo "note: $recordings_played recordings replayed on ${#hosts[@]} hosts (${hosts[*]}), $digests_checked screen digests checked, $shots_compared shots compared with the $reference host's"

  # The broken recording: the briefing page's digest has one digit changed.
  local broken="$recordings/broken/typical_wrong_screen.script" line
  line=$(grep -n '^expect-screen' "$broken" | head -n 1 | cut -d: -f1)
  for host in "${hosts[@]}"; do
    play "$host" broken "$broken"
    check "broken: the $host host fails it with 65 (got $played_status: $(said))" test "$played_status" -eq 65
    check "broken: the $host host names its line $line" grep -q "line $line: expect-screen: the screen is" "$played_err"
  done
}
