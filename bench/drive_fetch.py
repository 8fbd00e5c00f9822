"""Runs `tarn -F URL` under /usr/bin/time -v in a pseudo-terminal in the
current directory, answering nothing and reading its screen output until
it ends.

    drive_fetch.py TIME_OUTPUT TARN URL
"""
import os
import sys

import pexpect

time_out, tarn, url = sys.argv[1:4]
child = pexpect.spawn("/usr/bin/time", ["-v", "-o", time_out, tarn, "-F", url],
                      dimensions=(25, 80), env={"HOME": os.environ["HOME"],
                                                "TERM": "xterm", "LC_ALL": "C"},
                      timeout=600)
child.ptyproc.delayafterclose = 0
child.expect(pexpect.EOF)
child.close()
if child.exitstatus != 0:
    sys.exit("tarn ended with %s" % (child.exitstatus if child.signalstatus is None else -child.signalstatus))
