"""The terminal's signal characters and the signals a process gets from
outside: Ctrl-\\ and Ctrl-C are keys, Ctrl-Z stops Tarn as a shell's job and
the screen comes back whole, and an end by SIGTERM or SIGHUP hands the
terminal back first."""
import os
import signal
import termios

import pytest

import harness
from harness import BINARY, Terminal, ftp_address, tarn_env, wait_at_path

ENTER_FULL_SCREEN, LEAVE_FULL_SCREEN = b"\x1b[?1049h", b"\x1b[?1049l"


def serve_tree(server):
    (server.root / "pub" / "sub").mkdir(parents=True)
    (server.root / "pub" / "sub" / "deep.txt").write_text("x")
    (server.root / "top.txt").write_text("x")


def test_signal_characters_are_keys(start_tarn, ftp_server):
    serve_tree(ftp_server)
    tarn = start_tarn(args=[ftp_address(ftp_server, "/pub/sub")])
    wait_at_path(tarn, "/pub/sub")
    tarn.write(b"\x03")  # Ctrl-C: bound to nothing, and ends nothing
    tarn.write(b"\x1c")  # Ctrl-\: the root directory, as the key table says
    wait_at_path(tarn, "/")
    tarn.wait_for_text("top.txt")
    assert tarn.alive()
    tarn.write(b"\x13")  # Ctrl-S would stop the output if flow control were on
    tarn.press("Down")
    tarn.wait_for_text("pub")
    assert tarn.alive()


@pytest.mark.parametrize("number", [signal.SIGTERM, signal.SIGHUP])
def test_an_end_by_signal_gives_the_terminal_back(start_tarn, ftp_server, number):
    serve_tree(ftp_server)
    tarn = start_tarn(args=[ftp_address(ftp_server, "/pub")])
    wait_at_path(tarn, "/pub")
    assert tarn._input_pending() is not None  # keeps the terminal's slave side open
    os.kill(tarn.pid, number)
    assert tarn.wait_exit() == -number
    modes = termios.tcgetattr(tarn._slave)
    # The modes the program found (the harness starts it without echo).
    assert modes[3] & termios.ICANON and modes[3] & termios.ISIG
    assert tarn.raw.rindex(LEAVE_FULL_SCREEN) > tarn.raw.rindex(ENTER_FULL_SCREEN)
    assert not tarn.cursor()[2]


def test_ctrl_z_stops_and_fg_brings_the_whole_screen_back(make_home, ftp_server, tmp_path):
    """Under a shell with job control: Ctrl-Z gives the shell its terminal,
    fg gives Tarn the screen back, every cell of it drawn again."""
    serve_tree(ftp_server)
    home = make_home()
    script = 'set -m; "$@"; echo "stopped with $?"; read line; fg; echo "ended with $?"'
    shell = Terminal(["/bin/bash", "--norc", "--noprofile", "-c", script, "bash", str(BINARY),
                      ftp_address(ftp_server, "/pub")], env=tarn_env(home), cwd=str(tmp_path))
    try:
        wait_at_path(shell, "/pub")
        shell.wait_for_text("sub")
        shell.write(b"\x1a")
        shell.wait_for_text("stopped with 148")  # 128 + SIGTSTP: the shell saw a stop
        assert shell.raw.rindex(LEAVE_FULL_SCREEN) > shell.raw.rindex(ENTER_FULL_SCREEN)
        assert shell.find("127.0.0.1:/pub") is None
        start = len(shell.raw)
        shell.write(b"\n")  # read line; then fg
        wait_at_path(shell, "/pub")
        shell.wait_for_text("sub")
        assert ENTER_FULL_SCREEN in shell.raw[start:]
        shell.write(b"\x1c")  # and the keys act again
        wait_at_path(shell, "/")
        shell.wait_for_text("top.txt")
    finally:
        shell.close()
