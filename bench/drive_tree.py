"""Starts Tarn on the root of a server under /usr/bin/time -v in a
pseudo-terminal, marks the directory TREE (walking it), downloads every
marked file keeping the tree, and ends the program with F10.

    drive_tree.py TIME_OUTPUT TARN URL TREE [queue]

The program's start directory is where the tree lands. Settings needed:
transfer-pause off, transfer-bell on (its bell tells the download is over),
login-bell off. With "queue" (and background-transfers on) the download
goes to the transfer queue: the driver presses F10 at once and answers
"Wait", so the program ends when the queue has moved the last file.
"""
import os
import sys

import pexpect

time_out, tarn, url, tree = sys.argv[1:5]
queued = len(sys.argv) > 5 and sys.argv[5] == "queue"
child = pexpect.spawn("/usr/bin/time", ["-v", "-o", time_out, tarn, url],
                      dimensions=(25, 80), env={"HOME": os.environ["HOME"],
                                                "TERM": "xterm", "LC_ALL": "C"},
                      cwd=os.getcwd(), timeout=600, maxread=65536)
child.delaybeforesend = None
child.ptyproc.delayafterclose = 0
child.expect(r"\| %s" % tree)        # the root listing is in
child.send(tree)                     # quick search puts the cursor on it
child.send("M")                      # select: the tree is not read yet
child.expect("has been read yet")
child.send("\r")                     # Yes, walk it
child.expect(r"Marked: \d+ files in \d+ directories")
child.send("\r")
child.send("\x04")                   # ctrl-d: download-all-dirs
child.expect("Keep the tree")
child.send("\r")                     # the first choice keeps the tree
if queued:
    child.expect("Queue: ")          # back at the panel, the queue at work
    child.send("\x1b[21~")           # F10
    child.expect("queue is not empty")
    child.send("\r")                 # Wait for it
else:
    # The transfer bell: the batch is over. An exact search looks only at the
    # newest output, so the driver keeps up with the program's screen updates.
    child.expect_exact("\x07")
    child.send("\x1b[21~")           # F10
    child.expect("Log off")
    child.send("\r")
child.expect(pexpect.EOF)
child.close()
sys.exit(child.exitstatus or 0)
