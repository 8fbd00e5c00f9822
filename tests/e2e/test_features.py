"""What the server offers: FEAT after every login, OPTS UTF8 ON when the
server lists UTF8, and servers that know no FEAT."""
import pytest

import harness

ANON = harness.ANON_PASSWORD
ROWS = 60  # the whole login and the first listing on one control view


def control_rows(tarn, messages, name):
    """Waits until the login has shown the remote panel with the file name,
    then shows the control-connection view; its rows without trailing blanks."""
    tarn.wait_for_text(name)
    tarn.wait_for_text(" 127.0.0.1:/")
    tarn.press("space")
    tarn.wait_for_text(messages["M_CCLINES"].split("%d")[0].strip())
    return [row.rstrip() for row in tarn.lines()]


def start(start_tarn, ftp_server):
    (ftp_server.root / "hello.txt").write_bytes(b"hello\n")
    return start_tarn(args=["ftp://127.0.0.1:%d/" % ftp_server.port], rows=ROWS)


def test_feat_and_utf8_follow_the_login_in_the_control_view(start_tarn, ftp_server, messages):
    tarn = start(start_tarn, ftp_server)
    rows = control_rows(tarn, messages, "hello.txt")
    sent = ftp_server.lines()
    assert sent[:6] == ["USER anonymous", "PASS " + ANON, "SYST", "TYPE I", "FEAT", "OPTS UTF8 ON"]
    feat = rows.index("FEAT")
    end = rows.index("211 End FEAT.")
    assert rows[feat + 1] == "211-Features supported:"
    assert {" UTF8", " SIZE", " MDTM", " REST STREAM"} <= set(rows[feat + 2:end])
    assert any(row.startswith(" MLST type*;") for row in rows[feat + 2:end])
    # pyftpdlib refuses OPTS UTF8 ON; that is no news for the user: the
    # reply is followed by the next command and nothing else.
    assert rows[end + 1] == "OPTS UTF8 ON"
    assert rows[end + 2].startswith("501 ")
    assert rows[end + 3] == sent[6]


def test_a_reconnection_asks_feat_again(start_tarn, ftp_server, messages):
    tarn = start(start_tarn, ftp_server)
    control_rows(tarn, messages, "hello.txt")
    ftp_server.fail_once("NOOP")
    tarn.type("A")
    tarn.wait_for_text(messages["M_CONNECTION_OK"])
    tarn.press("enter")
    second = [c.name for c in ftp_server.log() if c.conn == 2]
    assert second[:6] == ["USER", "PASS", "SYST", "TYPE", "FEAT", "OPTS"]


def test_a_server_that_refuses_feat_is_used_without_a_word(start_tarn, ftp_server, messages):
    refusal = "500 'FEAT': command not understood."
    ftp_server.refuse("FEAT", refusal)
    tarn = start(start_tarn, ftp_server)
    rows = control_rows(tarn, messages, "hello.txt")
    sent = ftp_server.lines()
    assert sent[:5] == ["USER anonymous", "PASS " + ANON, "SYST", "TYPE I", "FEAT"]
    assert not any(line.startswith("OPTS") for line in sent)
    at = rows.index(refusal)
    assert rows[at - 1] == "FEAT"
    assert rows[at + 1] == sent[5]


# The steps after USER and PASS are still the login: a server that drops the
# connection at one of them fails it, instead of a new login starting from
# inside this one (a server that drops every SYST would have no end of them).
@pytest.mark.parametrize("step", ["SYST", "TYPE", "FEAT"])
def test_a_server_that_drops_every_step_after_pass_ends_the_login_once(start_tarn, ftp_server, messages, step):
    ftp_server.drop_on(step, times=100)
    tarn = start(start_tarn, ftp_server)
    tarn.wait_for_text(messages["M_RESP_CLOSING"].replace("[-]", "").strip())
    harness.wait_until(lambda: step in tarn.text())
    # No new login follows on its own.
    assert not harness.wait_until(lambda: ftp_server.connections() > 1, timeout=2)
    assert tarn.alive()
    assert [c.name for c in ftp_server.log()].count(step) == 1
