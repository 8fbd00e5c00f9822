"""Logging in: the command-line forms, anonymous and named logins, the
firewall dialogues, refused logins, server kinds, the reconnection after a
dropped connection, and the control-connection view of it all."""
import pytest

import harness

ANON = harness.ANON_PASSWORD


@pytest.fixture
def start_tarn(start_tarn):
    return harness.on_tall_screen(start_tarn)


def shown(messages, name, *args):
    """A log message as the control-connection view shows it."""
    text = messages[name] % args if args else messages[name]
    return text[3:] if text.startswith(("[-]", "(-)")) else text


def address(server, path="/"):
    return "ftp://127.0.0.1:%d%s" % (server.port, path)


def logged_in(tarn, server, messages, user="anonymous"):
    """Waits until the login has ended in the remote panel (keys pressed
    earlier would go to the transfer of the listing), then shows the
    control-connection view."""
    tarn.wait_for_text(" 127.0.0.1:/")  # the remote panel's bottom line
    tarn.press("space")
    tarn.wait_for_text(messages["M_CCLINES"].split("%d")[0].strip())
    tarn.wait_for_text(shown(messages, "M_RESP_LOGIN", user, "127.0.0.1"))


def test_anonymous_login_from_the_command_line(start_tarn, ftp_server, messages):
    tarn = start_tarn(args=[address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    assert ftp_server.lines()[:4] == ["USER anonymous", "PASS " + ANON, "SYST", "TYPE I"]
    harness.wait_until(lambda: tarn.cmdline().startswith("tarn: 127.0.0.1 - "))


def test_named_login_asks_for_a_masked_password(start_tarn, ftp_server, messages):
    tarn = start_tarn(args=["127.0.0.1:%d" % ftp_server.port, "alice"])
    tarn.wait_for_text(messages["M_ENTER_PASSWORD"].strip())
    tarn.type("secret")
    tarn.wait_for_text("******")
    assert "secret" not in tarn.text()
    tarn.press("enter")
    logged_in(tarn, ftp_server, messages, user="alice")
    assert ftp_server.lines()[:2] == ["USER alice", "PASS secret"]
    assert "PASS *" in tarn.text() and "secret" not in tarn.text()


@pytest.mark.parametrize("args, why", [
    (["ftp://"], "M_ARG_NO_HOST"),
    (["ftp://:21/pub"], "M_ARG_NO_HOST"),
    (["-F", "ftp://127.0.0.1"], "M_ARG_NO_FILE"),
])
def test_addresses_without_a_host_or_file_are_usage_errors(make_home, messages, args, why):
    status, _, err = harness.run_plain(make_home(), args)
    assert status == 1
    assert err.endswith("\n" + messages[why] % args[-1] + "\n" + messages["M_TARN_USAGE"]), err


@pytest.mark.parametrize("kind, dialogue", [
    (1, ["USER fwuser", "PASS fwpass", "SITE far.example", "USER anonymous", "PASS " + ANON]),
    (2, ["USER fwuser", "PASS fwpass", "USER anonymous@far.example", "PASS " + ANON]),
    (3, ["USER anonymous@far.example", "PASS " + ANON]),
    (4, ["OPEN far.example", "USER anonymous", "PASS " + ANON]),
])
def test_firewall_dialogues(start_tarn, make_home, ftp_server, messages, kind, dialogue):
    ftp_server.firewall(kind, "far.example")
    home = make_home(overrides={"firewalling": {
        "firewall-type": str(kind), "firewall-host": "127.0.0.1",
        "firewall-port": str(ftp_server.port), "firewall-login": "fwuser",
        "firewall-password": "fwpass"}})
    tarn = start_tarn(home, ["ftp://far.example/"])
    ftp_server.wait_for_command("TYPE")
    assert ftp_server.firewall_errors == []
    assert ftp_server.lines()[:len(dialogue)] == dialogue
    tarn.press("space")
    # Every password, the firewall's too, is masked in the view.
    assert "fwpass" not in tarn.text() and ANON not in tarn.text()


def test_refused_anonymous_login_is_tried_again(start_tarn, make_home, ftp_server, messages):
    ftp_server.refuse_logins("anonymous", 1, at="PASS", reply="530 Too many users.")
    tarn = start_tarn(make_home(overrides={"options": {"login-retry": "1"}}), [address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    assert shown(messages, "M_RESP_RETRYING1", 1) in tarn.text()  # one second, not "1 seconds"
    assert ftp_server.connections() == 2
    assert ftp_server.args("USER") == ["anonymous", "anonymous"]


def test_esc_gives_up_the_wait_before_a_new_login(start_tarn, make_home, ftp_server, messages):
    ftp_server.refuse_logins("anonymous", 1, at="PASS", reply="530 Too many users.")
    tarn = start_tarn(make_home(overrides={"options": {"login-retry": "300"}}), [address(ftp_server)])
    tarn.wait_for_text(shown(messages, "M_RESP_RETRYING", 300))
    tarn.press("esc")
    tarn.wait_for_text(shown(messages, "M_RESP_RETRY_ABORTED"))
    assert ftp_server.connections() == 1


def test_refused_password_of_a_named_user_fails_at_once(start_tarn, make_home, ftp_server, messages):
    ftp_server.refuse_logins("alice", 1, at="PASS")
    tarn = start_tarn(make_home(overrides={"options": {"login-retry": "1"}}),
                      ["127.0.0.1:%d" % ftp_server.port, "alice"])
    tarn.wait_for_text(messages["M_ENTER_PASSWORD"].strip())
    tarn.type("wrong")
    tarn.press("enter")
    tarn.wait_for_text(shown(messages, "M_RESP_CLOSING"))
    tarn.wait_for_text("530 Login incorrect.")
    assert ftp_server.connections() == 1
    assert shown(messages, "M_RESP_RETRYING1", 1) not in tarn.text()


@pytest.mark.parametrize("reply, unknown", [
    ("215 UNIX Type: L8", False),
    ("215 Windows_NT version 4.0", False),
    ("215 OS/2 operating system", False),
    ("215 A Series FTP version 4", False),
    ("500 SYST not understood", False),
    ("215 Plan 9 from Bell Labs", True),
])
def test_an_unknown_server_system_is_reported(start_tarn, ftp_server, messages, reply, unknown):
    ftp_server.syst_reply = reply
    tarn = start_tarn(args=[address(ftp_server)])
    ftp_server.wait_for_command("SYST")
    box = messages["M_UNKNOWN_SERVER_OS"].split("%s")[0].strip().split("\n")[0]
    if unknown:
        tarn.wait_for_text(box)
        assert "plan 9 from bell labs" in tarn.text()
        tarn.press("enter")
    ftp_server.wait_for_command("TYPE")
    assert unknown == (box in tarn.text()) or unknown


def test_idle_timeout_reply_logs_in_again_and_repeats_the_command(start_tarn, ftp_server, messages):
    tarn = start_tarn(args=[address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    ftp_server.fail_once("NOOP")
    ftp_server.clear_log()
    tarn.type("A")
    tarn.wait_for_text(messages["M_CONNECTION_OK"])
    tarn.press("enter")
    names = [c.name for c in ftp_server.log()]
    assert names[0] == "NOOP" and names[-1] == "NOOP"
    assert names[1:5] == ["USER", "PASS", "SYST", "TYPE"]
    assert ftp_server.connections() == 2


def test_a_dropped_connection_is_restored_before_the_next_command(start_tarn, ftp_server, messages):
    tarn = start_tarn(args=[address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    sent = len(ftp_server.log())
    ftp_server.drop_after(0)  # the next connection closes at its first command
    tarn.type("A")
    tarn.wait_for_text(messages["M_CONNECTION_OK"])
    assert ftp_server.log()[sent].name == "NOOP"
    assert ftp_server.log()[-1].name == "NOOP"


def test_control_connection_view_colours(start_tarn, ftp_server, messages):
    tarn = start_tarn(args=[address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    assert tarn.attr_of("USER anonymous") == 0x0A
    assert tarn.attr_of("230 Login successful.") == 0x07
    assert tarn.attr_of(shown(messages, "M_RESP_LOGIN", "anonymous", "127.0.0.1")) == 0x0C
    assert tarn.attr(0, 0) == 0x17


def test_typed_command_is_sent_unchanged(start_tarn, ftp_server, messages):
    tarn = start_tarn(args=[address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    tarn.type("Q")
    tarn.wait_for_text(messages["M_ENTER_VERBATIM_COMMAND"].strip())
    tarn.type("SITE 100%s%d%n")
    tarn.press("enter")
    ftp_server.wait_for_command("SITE")
    assert "SITE 100%s%d%n" in ftp_server.lines()
    assert tarn.alive()


def logged_in_then_confirmed(start_tarn, ftp_server, messages, key):
    """Logs in, presses key and answers Yes to the logoff question."""
    tarn = start_tarn(args=[address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    tarn.press(key)
    tarn.wait_for_text(messages["M_REALLY_LOGOFF"] % "127.0.0.1")
    tarn.press("enter")
    return tarn


def test_logoff_sends_quit(start_tarn, ftp_server, messages):
    tarn = logged_in_then_confirmed(start_tarn, ftp_server, messages, "ctrl-k")
    ftp_server.wait_for_command("QUIT")
    harness.wait_until(lambda: shown(messages, "M_RESP_CLOSING") in tarn.text())
    harness.wait_until(lambda: tarn.cmdline().startswith("tarn: " + messages["M_NOT_CONNECTED"]))
    # A second logoff finds the connection closed: QUIT is not sent, and
    # QUIT never logs in again to be sent.
    tarn.press("ctrl-k")
    tarn.type("A")  # NOOP does reconnect; it proves the QUIT before it went nowhere
    tarn.wait_for_text(messages["M_CONNECTION_OK"])
    assert len(ftp_server.args("QUIT")) == 1
    assert [c.name for c in ftp_server.log()].count("USER") == 2


def test_exit_while_connected_logs_off(start_tarn, ftp_server, messages):
    tarn = logged_in_then_confirmed(start_tarn, ftp_server, messages, "F10")
    assert tarn.wait_exit() == 0
    assert "QUIT" in ftp_server.lines()


def test_hostile_reply_lines_are_cut_and_the_login_goes_on(start_tarn, ftp_server, messages):
    ftp_server.multiline("SYST", ["x" * 9000, "bin\x01\x02\x7f\xff", ""])
    tarn = start_tarn(args=[address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    tarn.wait_for_text("215 UNIX Type: L8")
    assert "215-" + "x" * 76 in tarn.text()
    assert tarn.alive()


def test_debug_log_masks_the_password(start_tarn, make_home, ftp_server, messages):
    tarn = start_tarn(make_home(overrides={"options": {"debug": "yes"}}), [address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    log = (tarn.cwd / ("tarn.dbg.%d" % tarn.pid)).read_bytes().decode("latin-1")
    assert "SendToServer() entered\n" in log
    assert "CC: sending [USER anonymous\r\n]\n" in log
    assert "CC: sending [PASS *]\n" in log
    assert ANON not in log


@pytest.mark.parametrize("toggles, shows_view", [(0, False), (1, True)])
def test_autocontrol_shows_the_dialogue_during_an_exchange(start_tarn, ftp_server, messages,
                                                           toggles, shows_view):
    tarn = start_tarn(args=[address(ftp_server)])
    ftp_server.wait_for_command("TYPE")
    status = messages["M_STATUS"].split("%d")[1].split("%s")[0]  # " KB   Type: "
    tarn.wait_for_text(status)
    for _ in range(toggles):
        tarn.type("J")
    header = messages["M_CCLINES"].split("%d")[0].strip()
    before = len(tarn.raw)
    tarn.type("A")
    tarn.wait_for_text(messages["M_CONNECTION_OK"])
    assert (header.encode() in bytes(tarn.raw[before:])) == shows_view
    tarn.press("enter")
    tarn.wait_for_gone(messages["M_CONNECTION_OK"])
    assert tarn.find(status) and header not in tarn.text()


def test_a_failed_login_again_is_tried_anew_by_the_next_command(start_tarn, make_home, ftp_server, messages):
    tarn = start_tarn(make_home(overrides={"options": {"login-retry": "0"}}), [address(ftp_server)])
    logged_in(tarn, ftp_server, messages)
    ftp_server.fail_once("NOOP")  # 421 and closed: the next command logs in again
    ftp_server.refuse_logins("anonymous", 1, at="PASS", reply="530 Too many users.")
    tarn.type("A")
    ftp_server.wait_for_command("PASS", count=2)
    tarn.wait_for_text("530 Too many users.")
    tarn.type("A")  # logs in again, as after any lost connection
    tarn.wait_for_text(messages["M_CONNECTION_OK"])
    assert ftp_server.connections() == 3
    assert ftp_server.log()[-1].name == "NOOP"
