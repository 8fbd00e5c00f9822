"""Starts Tarn on the root of a server under /usr/bin/time -v in a
pseudo-terminal, marks the directory TREE (walking it), downloads every
marked file keeping the tree, and ends the program with F10.

    drive_tree.py TIME_OUTPUT TARN URL TREE

The program's start directory is where the tree lands. Settings needed:
transfer-pause off, transfer-bell on (its bell tells the download is over),
login-bell off.
"""
import os
import sys

import pexpect

time_out, tarn, url, tree = sys.argv[1:5]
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
# The transfer bell: the batch is over. An exact search looks only at the
# newest output, so the driver keeps up with the program's screen updates.
child.expect_exact("\x07")
child.send("\x1b[21~")               # F10
child.expect("Log off")
child.send("\r")
child.expect(pexpect.EOF)
child.close()
sys.exit(child.exitstatus or 0)
