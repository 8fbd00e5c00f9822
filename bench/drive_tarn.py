"""Starts Tarn on an address under /usr/bin/time -v in a pseudo-terminal,
waits until the remote panel shows the listing, then ends it with F10.

    drive_tarn.py TIME_OUTPUT TARN URL FILE_COUNT
"""
import sys

import pexpect

time_out, tarn, url, count = sys.argv[1:5]
child = pexpect.spawn("/usr/bin/time", ["-v", "-o", time_out, tarn, url],
                      dimensions=(25, 80), env={"HOME": __import__("os").environ["HOME"],
                                                "TERM": "xterm", "LC_ALL": "C"},
                      timeout=120)
child.delaybeforesend = None
child.ptyproc.delayafterclose = 0
# The status line of the remote panel counts the entries once the listing is
# in (".." may be one of them).
child.expect(r"(?<![0-9])(%s|%d) files" % (count, int(count) + 1))
child.send("\x1b[21~")       # F10
child.expect("Log off")      # the question box (connected: log off and exit?)
child.send("\r")             # Yes
child.expect(pexpect.EOF)
child.close()
sys.exit(child.exitstatus or 0)
