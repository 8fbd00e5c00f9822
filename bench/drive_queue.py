"""Drives Tarn in a pseudo-terminal for bench/queue.sh.

    drive_queue.py fetch TIME_OUTPUT TARN URL NAME fg|queue
        Starts Tarn (under /usr/bin/time -v) at URL, a directory holding
        NAME, marks NAME, downloads it and ends the program: fg waits for
        the transfer bell (transfer-pause off, transfer-bell on); queue
        (background-transfers on) presses F10 as soon as the panel is back
        and answers "Wait", so the program ends when the queue is done.

    drive_queue.py keys TARN URL DIR COUNT KEYS
        Starts Tarn at URL (a directory of files to download), marks them
        all and sends them to the queue, enters DIR (COUNT entries) while
        they move, and presses Down KEYS times, one at a time. Prints the
        CPU the program used per key beyond what it used idle with the
        queue running, and how long each key took to show on the screen.
"""
import os
import statistics
import sys
import time

import pexpect

ENV = {"HOME": os.environ["HOME"], "TERM": "xterm", "LC_ALL": "C"}
F10 = "\x1b[21~"
DOWN = "\x1b[B"


def spawn(command, args, timeout=600):
    child = pexpect.spawn(command, args, dimensions=(25, 80), env=ENV, cwd=os.getcwd(),
                          timeout=timeout, maxread=65536)
    child.delaybeforesend = None
    child.ptyproc.delayafterclose = 0
    return child


def mark_and_download(child, name):
    child.send(name)                 # quick search puts the cursor on it
    child.send("\x1b[2~")            # Insert: select
    time.sleep(0.5)                  # the status line changes only in part
    child.send("D")
    child.expect("Download the marked files")
    child.send("\r")


def leave_waiting(child):
    child.expect("Queue: ")
    child.send(F10)
    child.expect("queue is not empty")
    child.send("\r")                 # Wait


def fetch(time_out, tarn, url, name, mode):
    child = spawn("/usr/bin/time", ["-v", "-o", time_out, tarn, url])
    child.expect(r"\| %s" % name)
    mark_and_download(child, name)
    if mode == "queue":
        leave_waiting(child)
    else:
        child.expect_exact("\x07")   # the transfer bell: the batch is over
        child.send(F10)
        child.expect("Log off")
        child.send("\r")
    child.expect(pexpect.EOF)
    child.close()
    return child.exitstatus or 0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def keys(tarn, url, directory, count, presses):
    child = spawn(tarn, [url])
    child.expect(r"\| f3")
    child.send("\x01")               # ctrl-a: mark every file
    time.sleep(0.5)
    child.send("D")
    child.expect("Download the marked files")
    child.send("\r")
    child.expect(r"Queue: 4 running")
    child.send("\\")                 # the root
    child.expect(r"\| %s" % directory)
    child.send(directory + "\r")
    # The first row of the listing: its count may come in pieces.
    child.expect("e000000", timeout=120)
    time.sleep(1)
    # Idle, with the queue at work: what the program costs anyway.
    start_cpu, start = cpu_seconds(child.pid), time.monotonic()
    time.sleep(3)
    idle_rate = (cpu_seconds(child.pid) - start_cpu) / (time.monotonic() - start)
    delays = []
    start_cpu, start = cpu_seconds(child.pid), time.monotonic()
    for _ in range(presses):
        sent = time.monotonic()
        child.send(DOWN)
        child.read_nonblocking(65536, timeout=5)  # the rows redrawn
        delays.append(time.monotonic() - sent)
        # What else the redraw writes comes in the same pass.
        try:
            while True:
                child.read_nonblocking(65536, timeout=0.005)
        except pexpect.TIMEOUT:
            pass
    spent = time.monotonic() - start
    used = cpu_seconds(child.pid) - start_cpu - idle_rate * spent
    child.send(F10)
    child.expect("queue is not empty")
    child.send("\x1b[C\x1b[C\r")      # Drop
    child.expect(pexpect.EOF)
    delays.sort()
    print("keys %d cpu_per_key_ms %.3f idle_cpu %.3f delay_median_ms %.1f delay_p95_ms %.1f delay_max_ms %.1f" %
          (presses, 1000 * used / presses, idle_rate, 1000 * statistics.median(delays),
           1000 * delays[int(0.95 * (len(delays) - 1))], 1000 * delays[-1]))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "fetch":
        sys.exit(fetch(*sys.argv[2:7]))
    sys.exit(keys(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6])))
