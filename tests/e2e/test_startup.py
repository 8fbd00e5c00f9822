"""Start-up and its failures, the first screen, the process status."""
import re
import signal
import termios
import stat
from pathlib import Path

import pytest

from harness import BINARY, SOURCE_DIR, cc_header_regex, ftp_address, printf_regex, run_plain

SYSTEM_DIRS = [Path("/usr/lib/tarn"), Path("/usr/local/lib/tarn")]
# Where a system directory is installed it supplies a language file and a
# settings template; these cases need the per-user directory alone.
needs_no_system_dir = pytest.mark.skipif(any(d.is_dir() for d in SYSTEM_DIRS),
                                         reason="a system directory of Tarn is installed")
SETTINGS_LOADING = re.compile(r"loading \S*tarn\.ini\.{6}\n")


def assert_no_sanitizer_report(stderr):
    assert "Sanitizer" not in stderr and "runtime error:" not in stderr, stderr


def shipped_nls():
    return (SOURCE_DIR / "nls" / "english.nls").read_text("latin-1")


# -- runs that end at once ---------------------------------------------------

TEST_RUNS = {
    "plain": {},
    "language name with trailing blanks": {"TARN_LANG": "english  "},
    "HOME ending in a slash": {"HOME": "{home}/"},
}


@pytest.mark.parametrize("env", TEST_RUNS.values(), ids=list(TEST_RUNS))
def test_dash_test_starts_and_stops(start_tarn, make_home, env):
    home = make_home()
    env = {k: v.format(home=home) for k, v in env.items()}
    tarn = start_tarn(home, ["-test"], env=env, stderr=True)
    assert tarn.wait_exit() == 0
    err = tarn.stderr()
    assert err.startswith("\nTARN - Version 1.20 of ")
    assert err.endswith("Normal exit.\n")
    assert "loading %s/.tarn/tarn.ini......\n" % home in err
    assert "Usage" not in err
    assert_no_sanitizer_report(err)


USAGE_RUNS = {
    "three arguments": (["a", "b", "c"], False, "M_ARG_TOO_MANY", "c"),
    "-test with a second argument": (["-test", "x"], True, "M_ARG_TEST_ALONE", "x"),
    "unknown option": (["-x"], True, "M_ARG_UNKNOWN_OPTION", "-x"),
    "long unknown option": (["--bogus"], True, "M_ARG_UNKNOWN_OPTION", "--bogus"),
    "-f without an address": (["-f"], True, "M_ARG_NEEDS_ADDRESS", "-f"),
    # A port that is no port is never quietly the default one.
    "port not a number": (["ftp://127.0.0.1:abc/"], True, "M_ARG_BAD_PORT", "ftp://127.0.0.1:abc/"),
    "port 0": (["ftp://127.0.0.1:0/"], True, "M_ARG_BAD_PORT", "ftp://127.0.0.1:0/"),
    "port beyond 65535": (["ftp://127.0.0.1:99999/"], True, "M_ARG_BAD_PORT", "ftp://127.0.0.1:99999/"),
    "-F with a bad port": (["-F", "ftp://127.0.0.1:21x/pub/a"], True, "M_ARG_BAD_PORT",
                           "ftp://127.0.0.1:21x/pub/a"),
    "-F without a file name": (["-F", "ftp://127.0.0.1/pub/"], True, "M_ARG_NO_FILE", "ftp://127.0.0.1/pub/"),
}


@pytest.mark.parametrize("args,reads_settings,why,named", USAGE_RUNS.values(), ids=list(USAGE_RUNS))
def test_usage_errors(start_tarn, make_home, messages, args, reads_settings, why, named):
    """A bad argument is named with the reason, beside the usage text,
    before the screen is touched."""
    home = make_home()
    if reads_settings:
        tarn = start_tarn(home, args, stderr=True)
        status, err = tarn.wait_exit(), tarn.stderr()
        assert b"\x1b[?1049h" not in tarn.raw and b"\x1b[" not in tarn.raw, tarn.raw
    else:
        # Stopped before the settings and the terminal: no terminal needed.
        status, _, err = run_plain(home, args)
    assert status == 1
    assert err.endswith("\n" + messages[why] % named + "\n" + messages["M_TARN_USAGE"]), err
    assert bool(SETTINGS_LOADING.search(err)) == reads_settings
    assert_no_sanitizer_report(err)


# -- failures before the terminal is opened --------------------------------------

def test_home_not_set(make_home):
    status, out, err = run_plain(make_home(), env={"HOME": None})
    assert (status, err.endswith("HOME variable is not set, aborting\n\n")) == (1, True), err


def test_home_that_cannot_hold_the_user_dir(tmp_path):
    home = tmp_path / "file"
    home.write_text("")
    status, _, err = run_plain(home)
    assert status == 1
    assert "\nCannot create directory `%s/.tarn'\n\n" % home in err


@needs_no_system_dir
def test_user_dir_is_created_owner_only(tmp_path):
    home = tmp_path / "fresh"
    home.mkdir()
    status, _, err = run_plain(home)
    user_dir = home / ".tarn"
    assert user_dir.is_dir() and stat.S_IMODE(user_dir.stat().st_mode) == 0o700
    # Nothing else there: the language file is missing.
    assert status == 1
    assert "\nFailed to load \"%s/nls/english.nls\"\nfor 'english' language.\n" % user_dir in err


LANGUAGE_ERRORS = {
    "text outside a group": (lambda nls: nls + "\nstray\n", "error parsing language file: stray text outside group:"),
    "unknown name": (lambda nls: nls + '{M_NO_SUCH "x"}\n', "error parsing language file: bogus variable: M_NO_SUCH\n"),
    "name twice": (lambda nls: nls + '{M_OK "again"}\n', "error parsing language file: duplicated variable: M_OK\n"),
    "group not closed": (lambda nls: nls + '{M_NO_SUCH "x"\n', "error parsing language file: no matching } for :"),
    "value without quotes": (lambda nls: nls + "{M_NO_SUCH x}\n",
                             "error parsing language file: value does not start with double quote: "),
    "first name missing": (lambda nls: '{M_FEB "Feb"}\n', "M_JAN is missing\n"),
}


@pytest.mark.parametrize("change,expected", LANGUAGE_ERRORS.values(), ids=list(LANGUAGE_ERRORS))
def test_broken_language_file(make_home, change, expected):
    home = make_home(nls=change(shipped_nls()))
    status, _, err = run_plain(home)
    assert status == 1
    assert expected in err
    assert not SETTINGS_LOADING.search(err)


@needs_no_system_dir
def test_unknown_language(make_home):
    home = make_home()
    status, _, err = run_plain(home, env={"TARN_LANG": "klingon"})
    assert status == 1
    assert "\nFailed to load \"%s/.tarn/nls/klingon.nls\"\nfor 'klingon' language.\n" % home in err


@needs_no_system_dir
def test_settings_file_missing(make_home, messages):
    home = make_home(ini=False)
    status, _, err = run_plain(home)
    assert status == 1
    assert err.endswith("loading %s/.tarn/tarn.ini......\n%s\n" % (home, messages["M_INI_UNREADABLE"]))
    assert not (home / ".tarn" / "tarn.ini").exists()


@needs_no_system_dir
def test_settings_template_is_copied_on_first_run(make_home):
    system_dir = SYSTEM_DIRS[1]
    try:
        system_dir.mkdir(parents=True)
    except OSError:
        pytest.skip("cannot create %s" % system_dir)
    try:
        template = (SOURCE_DIR / "etc" / "tarn.ini").read_text("latin-1")
        (system_dir / "tarn.ini").write_text(template.replace(
            "anonymous-password =", "anonymous-password = first@example.org", 1))
        home = make_home(ini=False)
        status, _, err = run_plain(home, ["-test"])
        settings = home / ".tarn" / "tarn.ini"
        assert status == 0, err
        assert str(settings) in err and "loading %s......" % settings in err
        assert stat.S_IMODE(settings.stat().st_mode) == 0o600
        assert "first@example.org" in settings.read_text("latin-1")
    finally:
        for f in system_dir.iterdir():
            f.unlink()
        system_dir.rmdir()


# -- the debug log ---------------------------------------------------------------

@pytest.mark.parametrize("debug,size", [("yes", (25, 80)), ("yes", (30, 100)), ("no", (25, 80))])
def test_debug_log_names_the_screen_size(start_tarn, make_home, debug, size):
    home = make_home(overrides={"options": {"debug": debug}})
    tarn = start_tarn(home, ["-test"], rows=size[0], cols=size[1], stderr=True)
    assert tarn.wait_exit() == 0
    logs = list(tarn.cwd.glob("tarn.dbg.*"))
    if debug == "no":
        assert logs == []
    else:
        assert [p.name for p in logs] == ["tarn.dbg.%d" % tarn.pid]
        first = logs[0].read_text("latin-1").split("\n")[0]
        assert first == "screen buffer is %d lines x %d cols" % size


# -- the first screen --------------------------------------------------------------

@pytest.mark.parametrize("colours,header", [({}, 0x17), ({"controlconn-header": "4E"}, 0x4E)])
def test_first_screen_is_the_control_connection_view(start_tarn, make_home, messages, colours, header):
    tarn = start_tarn(make_home(overrides={"colours": colours}), cols=90)
    start_line = messages["M_RESP_INIT_DONE"]
    shown = start_line[3:] if start_line[:3] in ("[-]", "(-)") else start_line
    row, col = tarn.wait_for_text(shown)
    assert (row, col) == (2, 0)
    assert tarn.attr(2, 0) == (0x0C if start_line.startswith("[-]") else 0x07)
    assert re.match(cc_header_regex(messages), tarn.lines()[0])
    assert tarn.lines()[1] == messages["M_HBAR"][0] * 90
    assert {tarn.attr(r, c) for r in (0, 1) for c in (0, 45, 89)} == {header}
    # Until a key is pressed nothing else happens.
    assert tarn.alive()


def test_bookmark_browser_left_by_esc_shows_the_start_line(start_tarn, messages):
    tarn = start_tarn()
    tarn.wait_for_text(messages["M_NO_BOOKMARKS"].split("\n")[0])
    tarn.press("Enter")
    browser = messages["M_CURRENT_BOOKMARKS"].strip()
    tarn.wait_for_text(browser)
    tarn.press("Esc")
    tarn.wait_for_gone(browser)
    start_line = messages["M_RESP_INIT_DONE"]
    tarn.wait_for_text(start_line[3:] if start_line[:3] in ("[-]", "(-)") else start_line)


def test_process_status_shows_the_program(start_tarn, messages):
    tarn = start_tarn()
    tarn.wait_for_text(cc_header_regex(messages))
    cmdline = tarn.cmdline()
    assert cmdline.startswith("tarn: ") and " 1.20" in cmdline, cmdline
    assert str(BINARY) not in cmdline


def test_a_crash_gives_the_terminal_back(start_tarn, make_home, ftp_server):
    """A fatal signal restores the terminal before the process dies: the
    line discipline is cooked again and the cursor shown."""
    tarn = start_tarn(make_home(), [ftp_address(ftp_server)], env={"TARN_TEST_CRASH": "1"})
    tarn.wait_for_text("127.0.0.1:/")  # the remote panel, whose keys the main loop reads
    assert tarn._input_pending() is not None  # keeps the terminal's slave side open
    tarn.write(b"x")
    assert tarn.wait_exit() == -signal.SIGSEGV
    modes = termios.tcgetattr(tarn._slave)
    # The modes the program found (the harness starts it without echo).
    assert modes[3] & termios.ICANON and modes[3] & termios.ISIG
    assert not tarn.cursor()[2]
    assert tarn.raw.endswith(b"\r\n")
# -- the anonymous password -------------------------------------------------------

def test_shipped_settings_log_in_anonymously_without_a_stop(start_tarn, make_home, ftp_server):
    tarn = start_tarn(make_home(anonymous_password=None), ["ftp://127.0.0.1:%d/" % ftp_server.port],
                      stderr=True)
    ftp_server.wait_for_command("PASS")
    assert "PASS anonymous@" in ftp_server.lines()
    assert "e-mail is not specified" not in tarn.stderr()


def test_fetch_with_F_never_waits_for_enter(start_tarn, make_home, ftp_server):
    (ftp_server.root / "pub").mkdir()
    (ftp_server.root / "pub" / "a.txt").write_text("fetched\n")
    home = make_home(overrides={"network": {"anonymous-password": ""}})
    tarn = start_tarn(home, ["-F", "ftp://127.0.0.1:%d/pub/a.txt" % ftp_server.port], stderr=True)
    assert tarn.wait_exit() == 0  # nobody pressed ENTER
    err = tarn.stderr()
    assert "Warning: e-mail is not specified" in err and "Press ENTER" in err
    assert (tarn.cwd / "a.txt").read_text() == "fetched\n"
    assert_no_sanitizer_report(err)


@pytest.mark.parametrize("key, value, lowest, highest, used", [
    ("default-dir-mode", 7, 1, 2, 2),
    ("default-sort", -9, -4, 4, 1),
])
def test_setting_out_of_range_is_reported_at_start(start_tarn, make_home, messages, ftp_server,
                                                   key, value, lowest, highest, used):
    (ftp_server.root / "seen.txt").write_text("x")
    home = make_home(overrides={"options": {key: str(value)}})
    tarn = start_tarn(home, ["ftp://127.0.0.1:%d/" % ftp_server.port])
    tarn.wait_for_text((messages["M_SETTING_OUT_OF_RANGE"] % (key, value, lowest, highest, used))
                       .split("\n")[0])
    tarn.press("enter")
    tarn.wait_for_text("seen.txt")  # in the formatted columns, not a blank panel
