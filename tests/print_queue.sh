#!/usr/bin/env bash
# Prints through a private CUPS daemon of its own into a PDF file and checks what arrives.
#
#   print_queue.sh PRINT-DRIVER [PLOTRAX]
#
# The daemon gets its own configuration, spool and log folders in a fresh temporary
# folder, listens only on a local socket there, and is stopped by its process id at the
# end. First, without any printer, Print must end in the failure box; then a PDF queue is
# made the default and one Print must give one job "Plotrax" of one page with the graph's
# labels on it (as the recording backend draws them: PLOTRAX_RECORDED_LABELS names the
# RecordedLabels tool, which the build sets). A print server that takes the connection and
# never answers, one that trickles its answers a byte at a time (python3), one that answers
# the look-up but trickles at the job, the queue after cupsreject, and a copy of the print
# driver without the printer module beside it, must end in the failure box too, with
# nothing queued; the seconds each took are printed. With PLOTRAX given, the program itself then runs under Xvfb and Alt+P in
# its window must give a second such job. Set PLOTRAX_PRINT_OUT to a folder to keep the PDF and a picture of it.
# Without root or without CUPS the test says so and exits 77 (skipped) when it is run by
# hand; inside `make test` (PLOTRAX_NO_SKIP=1) it fails instead.
set -u

driver=${1:?usage: print_queue.sh PRINT-DRIVER [PLOTRAX]}
program=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
skip=77 verdict=SKIPPED
[ "${PLOTRAX_NO_SKIP:-}" = 1 ] && skip=1 verdict=FAILED

if [ "$(id -u)" -ne 0 ]; then
  echo "$verdict: a private CUPS daemon needs root here (cupsd drops to the lp user for filters)"
  exit $skip
fi
tools="cupsd lpadmin lpstat cupsreject cupsaccept perl python3 pdfinfo pdftotext pdftoppm timeout"
[ -n "$program" ] && tools="$tools Xvfb xdotool"
for tool in $tools; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$verdict: $tool is not installed (cups-daemon, cups-client, poppler-utils, python3, xvfb, xdotool: make deps)"
    exit $skip
  fi
done
recorded=${PLOTRAX_RECORDED_LABELS:-}
if [ -z "$recorded" ] || [ ! -x "$recorded" ]; then
  echo "$verdict: PLOTRAX_RECORDED_LABELS does not name the RecordedLabels tool (built with the program)"
  exit $skip
fi
if [ ! -x /usr/lib/cups/filter/pdftopdf ]; then
  echo "$verdict: the pdftopdf filter (cups-filters-core-drivers) is not installed"
  exit $skip
fi

dir=$(mktemp -d /tmp/plotrax-print.XXXXXX)
chmod 755 "$dir"
mkdir -p "$dir"/{spool,cache,state,log,tmp,ppd,ssl,home}
mkdir -m 0770 "$dir/out"
chgrp lp "$dir/out"
socket=$dir/cups.sock
# A long queue name: the program's printer setting must still name it whole.
queue=Plotrax_Test_PDF_Printer_With_A_Rather_Long_Queue_Name
pid=""
xvfb=""
app=""
hung=""
trickle=""

stop() {
  kill "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
finish() {
  status=$?
  [ -n "$app" ] && stop "$app"
  [ -n "$xvfb" ] && stop "$xvfb"
  [ -n "$hung" ] && stop "$hung"
  [ -n "$trickle" ] && stop "$trickle"
  [ -n "$pid" ] && stop "$pid"
  if [ "$status" -ne 0 ] && [ -f "$dir/log/error_log" ]; then
    echo "--- cupsd error_log (last lines)"; tail -n 30 "$dir/log/error_log"
  fi
  rm -rf "$dir"
  exit "$status"
}
trap finish EXIT
fail() { echo "FAILED: $*"; exit 1; }

cat > "$dir/cupsd.conf" <<CONF
Listen $socket
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
LogLevel info
MaxLogSize 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice Yes
Sandboxing Relaxed
CONF

cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
pid=$!

# Everything below talks to that daemon only, as a user without print settings of its own.
export CUPS_SERVER=$socket HOME=$dir/home QT_QPA_PLATFORM=offscreen
unset PRINTER LPDEST
for _ in $(seq 100); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  kill -0 "$pid" 2>/dev/null || { cat "$dir/log/cupsd.out"; fail "cupsd did not start"; }
  sleep 0.1
done
lpstat -r 2>/dev/null | grep -q "is running" || fail "cupsd did not answer on $socket"

# No printer at all: the failure box, and nothing reaches the queue.
timeout 60 "$driver" >"$dir/none.out" 2>"$dir/none.err"
code=$?
[ "$code" -eq 1 ] || { cat "$dir/none.err"; fail "Print without a printer gave exit code $code, not 1"; }
grep -q "Printer Initialization failed" "$dir/none.err" || { cat "$dir/none.err"; fail "no failure box without a printer"; }
[ -z "$(lpstat -W all -o 2>/dev/null)" ] || fail "a job reached the queue without a printer"

# A print server that takes every connection and never answers (perl is always there): the
# look-up gives up after a few seconds, far inside the limit here, and the failure box shows.
perl -MSocket -MIO::Socket::UNIX -e '
  my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 16) or die "listen: $!";
  open(my $ready, ">", $ARGV[1]) and close($ready);
  my @held;
  while (my $client = $server->accept()) { push @held, $client; }' "$dir/hung.sock" "$dir/hung.ready" &
hung=$!
for _ in $(seq 100); do [ -e "$dir/hung.ready" ] && break; sleep 0.1; done
[ -e "$dir/hung.ready" ] || fail "the silent server did not start"
CUPS_SERVER=$dir/hung.sock timeout 30 "$driver" >"$dir/hung.out" 2>"$dir/hung.err"
code=$?
[ "$code" -ne 124 ] || fail "Print waited on a server that never answers until it was stopped"
[ "$code" -eq 1 ] || { cat "$dir/hung.err"; fail "Print with a silent server gave exit code $code, not 1"; }
grep -q "Printer Initialization failed" "$dir/hung.err" || { cat "$dir/hung.err"; fail "no failure box with a silent server"; }
stop "$hung"
hung=""

# A print server on 127.0.0.1 that answers every request with a status line and then one
# byte every 2 s, for ever: each wait for it ends soon, the answer never does. The look-up
# of the default printer has 5 s in all, then the failure box shows.
python3 -c '
import os, socket, sys, threading, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
with open(sys.argv[1] + ".new", "w") as port:
    port.write(str(server.getsockname()[1]))
os.rename(sys.argv[1] + ".new", sys.argv[1])
def trickle(client):
    try:
        client.recv(65536)
        client.sendall(b"HTTP/1.1 200 OK\r\n")
        while True:
            time.sleep(2)
            client.sendall(b"X")
    except OSError:
        pass
while True:
    client, _ = server.accept()
    threading.Thread(target=trickle, args=(client,), daemon=True).start()
' "$dir/trickle.port" &
trickle=$!
for _ in $(seq 100); do [ -s "$dir/trickle.port" ] && break; sleep 0.1; done
[ -s "$dir/trickle.port" ] || fail "the trickling server did not start"
began=$(date +%s%N)
CUPS_SERVER=127.0.0.1:$(cat "$dir/trickle.port") timeout 120 "$driver" >"$dir/trickle.out" 2>"$dir/trickle.err"
code=$?
took=$(( ($(date +%s%N) - began) / 1000000 ))
[ "$code" -ne 124 ] || fail "Print waited on a server that trickles until it was stopped"
[ "$code" -eq 1 ] || { cat "$dir/trickle.err"; fail "Print with a trickling server gave exit code $code, not 1"; }
grep -q "Printer Initialization failed" "$dir/trickle.err" || { cat "$dir/trickle.err"; fail "no failure box with a trickling server"; }
echo "OK: a trickling print server gave the failure box after $took ms"
stop "$trickle"
trickle=""

# A PDF printer writing into out/, made the default.
lpadmin -p $queue -E -v "file://$dir/out/printed.pdf" -P "$here/print_queue.ppd" 2>/dev/null \
  || fail "lpadmin could not add the PDF queue"
lpadmin -d $queue || fail "lpadmin could not make the PDF queue the default"

# The driver prints a graph over X -1..4 and Y 0..10.
"$recorded" 350 300 --bounds -1 4 0 10 >"$dir/labels.txt" || fail "RecordedLabels could not list the labels"
timeout 60 "$driver" >"$dir/print.out" 2>"$dir/print.err"
code=$?
[ "$code" -eq 0 ] || { cat "$dir/print.err"; fail "Print gave exit code $code"; }
grep -q "Printer Initialization failed" "$dir/print.err" && fail "the failure box showed with a default printer"

# Waits until the queue has finished its jobs, then checks that `count` jobs went through,
# the last one named Plotrax, of one page, as one PDF of one page titled Plotrax that
# shows every label listed in the file `labels`.
check_jobs() {
  local count=$1 labels=$2 jobs pages name
  for _ in $(seq 300); do
    [ -z "$(lpstat -o 2>/dev/null)" ] && [ "$(lpstat -W completed -o 2>/dev/null | wc -l)" -ge "$count" ] && break
    sleep 0.1
  done
  jobs=$(lpstat -W completed -o 2>/dev/null | wc -l)
  [ "$jobs" -eq "$count" ] || fail "$jobs completed jobs, not $count"
  [ -z "$(lpstat -o 2>/dev/null)" ] || fail "a job is still waiting: $(lpstat -o)"

  # The page log: one line per job, the last one named Plotrax, of one page.
  [ "$(wc -l <"$dir/log/page_log")" -eq "$count" ] || { cat "$dir/log/page_log"; fail "the page log does not hold $count jobs"; }
  read -r _ _ _ _ _ _ pages _ _ name _ < <(tail -n 1 "$dir/log/page_log")
  [ "$name" = "Plotrax" ] || fail "the job is named '$name', not Plotrax"
  [ "$pages" = "1" ] || fail "the queue counted $pages pages, not 1"

  pdf=$dir/out/printed.pdf
  [ -s "$pdf" ] || fail "no PDF arrived"
  info=$(pdfinfo "$pdf") || fail "the output is not a PDF"
  echo "$info" | grep -Eq '^Pages: +1$' || { echo "$info"; fail "the PDF does not have exactly one page"; }
  echo "$info" | grep -Eq '^Title: +Plotrax$' || { echo "$info"; fail "the PDF is not titled Plotrax"; }

  # The graph is on the page: every tick label expected, each as a whole word of the
  # page's text ("1.000" is not found inside "-1.000").
  pdftotext -layout "$pdf" "$dir/page.txt" || fail "pdftotext could not read the PDF"
  tr -s ' \t' '\n\n' <"$dir/page.txt" >"$dir/words.txt"
  [ -s "$labels" ] || fail "no labels to look for"
  while IFS= read -r label; do
    trimmed=$(echo "$label" | sed 's/^\[ *//; s/ *\]$//')
    [ -n "$trimmed" ] || fail "an empty label in $labels"
    grep -qxF -- "$trimmed" "$dir/words.txt" || { cat "$dir/page.txt"; fail "label '$trimmed' is not on the page"; }
  done <"$labels"
  rm -f "$pdf.previous"; mv "$pdf" "$pdf.previous"
}

check_jobs 1 "$dir/labels.txt"

# A queue that rejects jobs: the failure box, and no job of any kind.
cupsreject $queue || fail "cupsreject failed"
timeout 60 "$driver" >"$dir/rejected.out" 2>"$dir/rejected.err"
code=$?
[ "$code" -eq 1 ] || { cat "$dir/rejected.err"; fail "Print on a rejecting queue gave exit code $code, not 1"; }
grep -q "Printer Initialization failed" "$dir/rejected.err" || { cat "$dir/rejected.err"; fail "no failure box on a rejecting queue"; }
[ -z "$(lpstat -o 2>/dev/null)" ] || fail "a job is queued on a rejecting queue: $(lpstat -o)"
[ "$(lpstat -W completed -o 2>/dev/null | wc -l)" -eq 1 ] || fail "a job went through a rejecting queue"
cupsaccept $queue || fail "cupsaccept failed"

# A program without its printer module (an installation that lacks it): with a default
# printer that takes jobs, the failure box still shows, and the program ends normally.
mkdir "$dir/no-module"
cp "$driver" "$dir/no-module/" || fail "could not copy the print driver"
timeout 60 "$dir/no-module/$(basename "$driver")" >"$dir/no-module.out" 2>"$dir/no-module.err"
code=$?
[ "$code" -eq 1 ] || { cat "$dir/no-module.err"; fail "Print without the printer module gave exit code $code, not 1"; }
grep -q "Printer Initialization failed" "$dir/no-module.err" || { cat "$dir/no-module.err"; fail "no failure box without the printer module"; }
[ -z "$(lpstat -o 2>/dev/null)" ] || fail "a job is queued without the printer module: $(lpstat -o)"
[ "$(lpstat -W completed -o 2>/dev/null | wc -l)" -eq 1 ] || fail "a job went through without the printer module"

# A print server that answers the look-up (it passes requests on to the daemon) and then
# trickles its answer to the job being made, as above: handing the document over gets 30 s
# without progress, then the failure box shows and nothing is queued.
python3 -c '
import os, socket, sys, threading, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
def read_request(client, held):
    while b"\r\n\r\n" not in held:
        more = client.recv(65536)
        if not more:
            return None, held
        held += more
    head, _, rest = held.partition(b"\r\n\r\n")
    length, chunked = 0, False
    for line in head.split(b"\r\n")[1:]:
        key, _, value = line.partition(b":")
        if key.strip().lower() == b"content-length":
            length = int(value.strip())
        if key.strip().lower() == b"transfer-encoding" and b"chunked" in value.lower():
            chunked = True
    if chunked:
        body = b""
        while True:
            while b"\r\n" not in rest:
                rest += client.recv(65536)
            size, _, rest = rest.partition(b"\r\n")
            size = int(size.split(b";")[0], 16)
            while len(rest) < size + 2:
                rest += client.recv(65536)
            body += rest[:size]
            rest = rest[size + 2:]
            if size == 0:
                break
        raw = head + b"\r\n\r\n"
        return (raw, body, True), rest
    while len(rest) < length:
        rest += client.recv(65536)
    return (head + b"\r\n\r\n" + rest[:length], rest[:length], False), rest[length:]
def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
def serve(client):
    upstream = socket.socket(socket.AF_UNIX)
    upstream.connect(sys.argv[2])
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
    held = b""
    try:
        while True:
            request, held = read_request(client, held)
            if request is None:
                return
            raw, body, chunked = request
            if len(body) >= 4 and body[2:4] in (b"\x00\x02", b"\x00\x05"):  # Print-Job, Create-Job
                client.sendall(b"HTTP/1.1 200 OK\r\n")
                while True:
                    time.sleep(2)
                    client.sendall(b"X")
            if chunked:
                raw += b"%x\r\n" % len(body) + body + b"\r\n0\r\n\r\n" if body else b"0\r\n\r\n"
            upstream.sendall(raw)
    except OSError:
        pass
with open(sys.argv[1] + ".new", "w") as port:
    port.write(str(server.getsockname()[1]))
os.rename(sys.argv[1] + ".new", sys.argv[1])
while True:
    client, _ = server.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
' "$dir/slow-job.port" "$socket" &
trickle=$!
for _ in $(seq 100); do [ -s "$dir/slow-job.port" ] && break; sleep 0.1; done
[ -s "$dir/slow-job.port" ] || fail "the server that trickles at the job did not start"
began=$(date +%s%N)
CUPS_SERVER=127.0.0.1:$(cat "$dir/slow-job.port") timeout 150 "$driver" >"$dir/slow-job.out" 2>"$dir/slow-job.err"
code=$?
took=$(( ($(date +%s%N) - began) / 1000000 ))
[ "$code" -ne 124 ] || fail "Print waited on a server that trickles at the job until it was stopped"
[ "$code" -eq 1 ] || { cat "$dir/slow-job.err"; fail "Print with a server that trickles at the job gave exit code $code, not 1"; }
grep -q "Printer Initialization failed" "$dir/slow-job.err" || { cat "$dir/slow-job.err"; fail "no failure box when the job trickles"; }
[ -z "$(lpstat -o 2>/dev/null)" ] || fail "a job is queued after the hand-over failed: $(lpstat -o)"
[ "$(lpstat -W completed -o 2>/dev/null | wc -l)" -eq 1 ] || fail "a job went through when the hand-over failed"
echo "OK: a server that trickles at the job gave the failure box after $took ms, nothing queued"
stop "$trickle"
trickle=""

keep() {
  if [ -n "${PLOTRAX_PRINT_OUT:-}" ]; then
    mkdir -p "$PLOTRAX_PRINT_OUT" && cp "$pdf.previous" "$PLOTRAX_PRINT_OUT/$1.pdf" &&
      pdftoppm -png -r 75 -singlefile "$pdf.previous" "$PLOTRAX_PRINT_OUT/$1"
  fi
}
keep driver
echo "OK: Print sent one job Plotrax of one page with $(wc -l <"$dir/labels.txt") labels"

[ -n "$program" ] || exit 0

# The program itself: Alt+P in its window, nothing loaded, then Alt+X.
"$recorded" 350 300 >"$dir/initial.txt" || fail "RecordedLabels could not list the initial labels"
# An X server of its own, stopped by its process id like the daemon.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/display" >"$dir/xvfb.out" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { cat "$dir/xvfb.out"; fail "Xvfb did not start"; }
export DISPLAY=:$(head -n 1 "$dir/display")
unset QT_QPA_PLATFORM

"$program" >"$dir/window.out" 2>&1 &
app=$!
window=$(timeout 30 xdotool search --sync --name '^Plotrax$' | head -n 1)
[ -n "$window" ] || { cat "$dir/window.out"; fail "no window Plotrax showed"; }
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.5
xdotool key --clearmodifiers alt+p
for _ in $(seq 300); do
  [ "$(lpstat -W completed -o 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
xdotool key --clearmodifiers alt+x
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end on Alt+X"
wait "$app"
code=$?
app=""
[ "$code" -eq 0 ] || { cat "$dir/window.out"; fail "the program ended with $code"; }
check_jobs 2 "$dir/initial.txt"
keep window
echo "OK: Alt+P in the window sent one job Plotrax of one page"
exit 0
