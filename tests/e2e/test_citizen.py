"""Tarn among the other programs of a Linux system: --help and --version,
the user's ~/.netrc, the manual page and the Debian package."""
import os
import re
import shutil
import subprocess

import pytest

import harness
from ftpserver import ALICE, ALICE_PASSWORD


@pytest.fixture
def start_tarn(start_tarn):
    return harness.on_tall_screen(start_tarn)


VERSION = re.search(r"project\(tarn VERSION ([0-9.]+)",
                    (harness.SOURCE_DIR / "CMakeLists.txt").read_text()).group(1)


def shown(messages, name, *args):
    text = messages[name] % args if args else messages[name]
    return text[3:] if text.startswith(("[-]", "(-)")) else text


# -- --help and --version ------------------------------------------------------

@pytest.mark.parametrize("option", ["--help", "-h", "--version", "-V"])
def test_info_options_print_on_stdout_and_touch_nothing(tmp_path, messages, option):
    home = tmp_path / "empty"
    home.mkdir()
    status, out, err = harness.run_plain(home, [option])
    expected = ("tarn %s\n%s" % (VERSION, messages["M_TARN_LICENCE"]) if option in ("--version", "-V")
                else messages["M_TARN_USAGE"])
    assert (status, out, err) == (0, expected, "")
    assert list(home.iterdir()) == []


def test_help_speaks_the_users_language(make_home, messages):
    nls = harness.SOURCE_DIR.joinpath("nls", "english.nls").read_text("latin-1")
    nls = nls.replace('"Usage:"', '"Aufruf:"', 1)
    status, out, _ = harness.run_plain(make_home(nls=nls), ["--help"])
    assert status == 0 and out == messages["M_TARN_USAGE"].replace("Usage:", "Aufruf:", 1)


# -- ~/.netrc ------------------------------------------------------------------

def netrc_home(make_home, text, mode=0o600):
    home = make_home(overrides={"options": {"login-retry": "0"}})
    path = home / ".netrc"
    path.write_text(text)
    path.chmod(mode)
    return home


def cc_view(tarn, messages, user, host="127.0.0.1"):
    tarn.wait_for_text(" %s:/" % host)  # the remote panel's bottom line
    tarn.press("space")
    tarn.wait_for_text(shown(messages, "M_RESP_LOGIN", user, host))


NETRC_LOGINS = {
    "machine entry, anonymous form": (
        "machine other login bob password b0b\n"
        "machine 127.0.0.1 login %s password %s\n" % (ALICE, ALICE_PASSWORD), []),
    "default entry, quoted, user named": (
        "macdef init\nmachine 127.0.0.1 login mallory password m\n\n"
        'default login "%s" password "%s"\n' % (ALICE, ALICE_PASSWORD), [ALICE]),
}


@pytest.mark.parametrize("netrc,user", NETRC_LOGINS.values(), ids=list(NETRC_LOGINS))
def test_netrc_logs_in_without_asking(start_tarn, make_home, ftp_server, messages, netrc, user):
    home = netrc_home(make_home, netrc)
    tarn = start_tarn(home, ["127.0.0.1:%d" % ftp_server.port] + user, cols=132)
    cc_view(tarn, messages, ALICE)
    assert ftp_server.lines()[:2] == ["USER " + ALICE, "PASS " + ALICE_PASSWORD]
    assert ALICE_PASSWORD not in tarn.text()
    assert messages["M_ENTER_PASSWORD"].strip() not in tarn.text()


def test_netrc_serves_the_login_with_a_name(start_tarn, make_home, ftp_server, messages):
    home = netrc_home(make_home, "machine localhost login %s password %s\n" % (ALICE, ALICE_PASSWORD))
    tarn = start_tarn(home, ["127.0.0.1:%d" % ftp_server.port])
    cc_view(tarn, messages, "anonymous")  # the file names another host
    tarn.press("ctrl-n")
    tarn.wait_for_text(messages["M_REALLY_LOGOFF"] % "127.0.0.1")
    tarn.press("enter")
    tarn.wait_for_text(messages["M_ENTER_HOSTNAME"].strip())
    tarn.type("localhost:%d" % ftp_server.port)
    tarn.press("enter")
    cc_view(tarn, messages, ALICE, "localhost")
    logins = [line for line in ftp_server.lines() if line.startswith(("USER", "PASS"))]
    assert logins[-2:] == ["USER " + ALICE, "PASS " + ALICE_PASSWORD]
    assert messages["M_ENTER_USERID"].strip() not in tarn.text()


def test_netrc_open_to_others_is_refused(start_tarn, make_home, ftp_server, messages):
    home = netrc_home(make_home, "machine 127.0.0.1 login %s password wrong\n" % ALICE, 0o644)
    tarn = start_tarn(home, ["127.0.0.1:%d" % ftp_server.port, ALICE], cols=200)
    # Said in a box at the login it affects, whole.
    box = messages["M_NETRC_NOT_PRIVATE_BOX"] % str(home / ".netrc")
    for line in box.split("\n"):
        tarn.wait_for_text(line.strip())
    tarn.press("enter")
    tarn.wait_for_text(messages["M_ENTER_PASSWORD"].strip())
    tarn.type(ALICE_PASSWORD)
    tarn.press("enter")
    cc_view(tarn, messages, ALICE)
    warning = shown(messages, "M_RESP_NETRC_NOT_PRIVATE", str(home / ".netrc"))
    assert tarn.text().count(warning.strip()) == 1
    assert "wrong" not in tarn.text()
    assert ftp_server.lines()[:2] == ["USER " + ALICE, "PASS " + ALICE_PASSWORD]


# -- the manual page and the package ---------------------------------------------

@pytest.mark.skipif(shutil.which("man") is None, reason="man is not installed")
def test_manual_page_has_no_warnings():
    run = subprocess.run(["man", "--warnings", "-l", str(harness.SOURCE_DIR / "doc" / "tarn.1")],
                         capture_output=True, text=True, env=dict(os.environ, MANWIDTH="80"))
    assert (run.returncode, run.stderr) == (0, "")
    assert "KEY BINDINGS" in run.stdout and "netrc" in run.stdout


@pytest.mark.skipif(not all(shutil.which(t) for t in ("dpkg-deb", "dpkg-shlibdeps", "dpkg-gencontrol")),
                    reason="dpkg-dev is not installed")
def test_debian_package_installs_a_working_tarn(tmp_path):
    subprocess.run(["bash", str(harness.SOURCE_DIR / "scripts" / "make-deb.sh"),
                    str(harness.BINARY.parent), str(tmp_path)], check=True, capture_output=True)
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    deb = tmp_path / ("tarn_%s_%s.deb" % (VERSION, arch))
    fields = subprocess.run(["dpkg-deb", "-f", str(deb), "Package", "Version", "Depends"],
                            capture_output=True, text=True, check=True).stdout
    assert "Package: tarn\nVersion: %s\n" % VERSION in fields
    assert "libncurses" in fields and "libssl" in fields, fields
    root = tmp_path / "root"
    subprocess.run(["dpkg", "-x", str(deb), str(root)], check=True)
    for path in ("usr/lib/tarn/english.nls", "usr/lib/tarn/tarn.ini", "usr/share/man/man1/tarn.1.gz",
                 "usr/share/doc/tarn/copyright", "usr/share/doc/tarn/changelog.gz"):
        assert (root / path).is_file(), path
    run = subprocess.run([str(root / "usr/bin/tarn"), "--version"], capture_output=True, text=True)
    assert (run.returncode, run.stdout) == (0, "tarn %s\nReleased under the MIT licence.\n" % VERSION)
    copyright_text = (root / "usr/share/doc/tarn/copyright").read_text()
    assert "License: Expat" in copyright_text and "Permission is hereby granted" in copyright_text
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted([deb.name, "root"])
