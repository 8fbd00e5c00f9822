"""Starts Tarn on a server directory under /usr/bin/time -v in a
pseudo-terminal, switches to the local panel (the program's start
directory), marks every file, uploads the marked files into the server
directory and ends the program with F10.

    drive_upload.py TIME_OUTPUT TARN URL

Settings needed: transfer-pause off, transfer-bell on (its bell tells the
upload is over), login-bell off.
"""
import os
import sys

import pexpect

time_out, tarn, url = sys.argv[1:4]
child = pexpect.spawn("/usr/bin/time", ["-v", "-o", time_out, tarn, url],
                      dimensions=(25, 80), env={"HOME": os.environ["HOME"],
                                                "TERM": "xterm", "LC_ALL": "C"},
                      cwd=os.getcwd(), timeout=600, maxread=65536)
child.delaybeforesend = None
child.ptyproc.delayafterclose = 0
child.expect(r"Type: binary")        # the remote panel's status line: the listing is in
child.send("\t")                     # switch-local-remote
child.expect(r"f0000\.bin")          # the local panel is shown
# ctrl-a (select-all), then U: keys are taken in order, and the question
# comes only when files are marked. (The status line's "Marked:" figures
# cannot be waited for: curses redraws only the changed characters.)
child.send("\x01U")
child.expect("Upload the marked files")
child.send("\r")                     # Yes
# The transfer bell: the batch is over. An exact search looks only at the
# newest output, so the driver keeps up with the program's screen updates.
child.expect_exact("\x07")
# Then the remote directory is read again, and a key typed while its
# listing comes in is taken by the transfer's check for Esc: F10 is pressed
# again until the question comes. (The listing's own status text may come
# and go between two reads of the screen, so it is not waited for.)
for _ in range(3000):
    child.send("\x1b[21~")           # F10
    try:
        child.expect("Log off", timeout=0.2)
        break
    except pexpect.TIMEOUT:
        continue
child.send("\r")
child.expect(pexpect.EOF)
child.close()
sys.exit(child.exitstatus or 0)
