#!/bin/bash
# The terminal backend in a real terminal: glyphs and colours, key codes, a terminal too small,
# and the terminal's modes and screen given back after every way out.
set -u
program=$1
socket=console-check-$$
failures=0
trap 'tmux -L "$socket" kill-server 2>/dev/null' EXIT

tmux -L "$socket" -f /dev/null new-session -d -x 100 -y 30 \
    "env -i PATH=/usr/bin:/bin HOME=/tmp LC_ALL=C.UTF-8 TERM=tmux-256color bash --norc --noprofile"
tmux -L "$socket" set-option -g status off

screen_text() { tmux -L "$socket" capture-pane -p "$@"; }
fail() { echo "FAIL: $*"; screen_text | sed 's/^/  | /'; failures=$((failures + 1)); }
# Waits (at most five seconds) until the screen shows the pattern.
wait_for() {
    for _ in $(seq 50); do
        screen_text | grep -q -- "$1" && return 0
        sleep 0.1
    done
    return 1
}
expect() { wait_for "$1" || fail "${2:-expected '$1'}"; }

# Starts the program from a shell that notes the terminal's modes first.
start() {
    keys 'clear; echo before-run; b=$(stty -g); '"$program" Enter
    expect 'pid [0-9]' "the program did not start"
    pid=$(screen_text | sed -n 's/^pid \([0-9]*\).*/\1/p' | head -1)
}
keys() { tmux -L "$socket" send-keys "$@"; }
# Once the shell is back: how the program ended, whether the modes and the screen are as before.
expect_end() {
    expect '^READY> *$' "$2: the shell is not back"
    keys 'echo "ended status=$? modes=$([ "$b" = "$(stty -g)" ] && echo same)"' Enter
    expect "^ended status=$1 modes=same" "$2: expected status $1 and the modes restored"
    screen_text | grep -q before-run || fail "$2: the screen before the run is not back"
}

keys "PS1='READY> '" Enter
start
screen_text | grep -q '☺░╔éπ←⌂○ green on blue' || fail "glyphs of the cells"
screen_text -e | head -1 | grep -q '44m' || fail "blue background"
screen_text -e | head -1 | grep -q '32m' || fail "green text"
[ "$(tmux -L "$socket" display-message -p '#{window_bell_flag}')" = 1 ] || fail "the bell"
n=0
for pair in Up:4800 Left:4B00 Right:4D00 Down:5000 Enter:000D C-j:000D Escape:001B \
            BSpace:0008 C-h:0008 Tab:0009 F1:3B00 F10:4400 Home:4700 End:4F00 PPage:4900 \
            NPage:5100 IC:5200 DC:5300 é:0082 a:0061 C-a:0001; do
    n=$((n + 1))
    keys "${pair%%:*}"
    expect "key ${pair##*:} #$n$" "key ${pair%%:*} should give ${pair##*:}"
done
keys '€' 'b'
n=$((n + 1))
expect "key 0062 #$n$" "a character outside the code page is ignored"

tmux -L "$socket" resize-window -x 70 -y 20
expect 'Please make the terminal at least 80 columns wide and 25 rows high.'
keys 'c'
tmux -L "$socket" resize-window -x 90 -y 26
expect "key 0062 #$n$" "the screen comes back after the resize, the key typed meanwhile dropped"
screen_text | grep -q '☺░╔' || fail "the whole screen is drawn again"
keys s
n=$((n + 1))
expect "^size 90x26$" "the terminal's size"
keys r
n=$((n + 1))
tmux -L "$socket" resize-window -x 95 -y 27
n=$((n + 1))
expect "key FF00 #$n$" "a resize read as a key once asked for"
# A screen larger than 80 × 25 asks for its own size, and fills the terminal once it has it.
keys L
n=$((n + 1))
expect 'Please make the terminal at least 100 columns wide and 30 rows high.'
tmux -L "$socket" resize-window -x 100 -y 30
n=$((n + 1))
expect "key FF00 #$n$" "the larger screen after the resize"
[ "$(screen_text | sed -n 30p)" = "$(printf '%99s#' '')" ] || fail "the larger screen's last cell"
keys q
expect_end 0 "q"

start
keys C-c
expect_end 130 "Ctrl-C"

for signal in TERM:143 HUP:129 QUIT:131 BUS:135; do
    start
    kill -"${signal%%:*}" "$pid"
    expect_end "${signal##*:}" "SIG${signal%%:*}"
done

start
keys x
expect_end 2 "an exception"
screen_text | grep -q 'check: thrown while the screen was up' || fail "the message after restoring"

[ $failures -eq 0 ] && echo "all terminal checks passed"
exit $((failures > 0))
