"""Servers that misbehave on purpose (hostile_server.py): the user always
gets control back with Esc, waiting uses no CPU, replies stay in step,
reconnections back off and go back where the panel is, and the tree walk
stays inside the tree."""
import re
import time

import pytest

import harness
from test_batch import cursor_name
from test_remote_ops import move_to

# Esc is one second at most; the key decoder alone waits 0.4 s for the byte
# after a lone ESC, and the machine may be busy.
ESC_LIMIT = 2.0
# CPU seconds per second while the program only waits.
IDLE_CPU = 0.2


def shown(messages, name, *args):
    """A log message as the control-connection view shows it."""
    text = messages[name] % args if args else messages[name]
    return text[3:].strip() if text.startswith(("[-]", "(-)")) else text


def address(server, path="/"):
    return "ftp://127.0.0.1:%d%s" % (server.port, path)


def home_with(make_home, **network):
    options = {"login-retry": "1"}
    return make_home(overrides={"options": options,
                                "network": {k.replace("_", "-"): str(v) for k, v in network.items()}})


def quiet_while_waiting(tarn):
    assert tarn.cpu_use(1.0) < IDLE_CPU


def esc_gives_control_back(tarn, text):
    """Presses Esc and waits for text; the wait must end within ESC_LIMIT."""
    start = time.monotonic()
    tarn.press("Esc")
    tarn.wait_for_text(text)
    assert time.monotonic() - start < ESC_LIMIT, tarn.dump()


def session_closed(server, number=1):
    assert harness.wait_until(lambda: server.sessions[number - 1].closed_by_client), \
        "connection %d left open" % number


def f10_ends(tarn, messages):
    tarn.press("F10")
    tarn.wait_for_text(messages["M_REALLY_EXIT"])
    tarn.press("Enter")
    assert tarn.wait_exit() == 0


@pytest.mark.parametrize("role, seen", [
    ("endless_greeting", "220-Welcome"),
    ("trickling_greeting", "Connected to port"),  # a line shows when it is whole
])
def test_esc_ends_a_greeting_that_never_ends(start_tarn, make_home, hostile, messages, role, seen):
    server = hostile(role)
    tarn = start_tarn(home_with(make_home), [address(server)])
    tarn.wait_for_text(seen)
    quiet_while_waiting(tarn)
    esc_gives_control_back(tarn, shown(messages, "M_RESP_REPLY_ABORTED"))
    session_closed(server)
    assert server.lines() == []  # no USER after a login given up
    f10_ends(tarn, messages)


def test_esc_ends_an_endless_reply_to_a_command(start_tarn, make_home, hostile, messages):
    server = hostile("endless_cwd")
    tarn = start_tarn(home_with(make_home), [address(server, "/pub")])
    server.wait_for_command("CWD")
    tarn.press("space")  # the control-connection view
    tarn.wait_for_text("250-Read the rules")
    quiet_while_waiting(tarn)
    esc_gives_control_back(tarn, shown(messages, "M_RESP_REPLY_ABORTED"))
    session_closed(server)
    # Nothing reconnects on its own after the user gave up.
    time.sleep(1)
    assert server.connections() == 1
    f10_ends(tarn, messages)


@pytest.mark.parametrize("seconds, text", [(2, "M_RESP_REPLY_TIMEOUT"), (1, "M_RESP_REPLY_TIMEOUT1")])
def test_network_timeout_bounds_a_whole_reply(start_tarn, make_home, hostile, messages, seconds, text):
    server = hostile("trickling_greeting")
    tarn = start_tarn(home_with(make_home, network_timeout=seconds), [address(server)])
    tarn.wait_for_text("Connected to port")
    start = time.monotonic()
    tarn.wait_for_text(shown(messages, text, seconds))
    # Bytes kept coming, one a second; the reply as a whole took too long.
    assert time.monotonic() - start < 4, tarn.dump()
    session_closed(server)


def test_an_unanswered_keepalive_never_holds_the_keys(start_tarn, make_home, hostile, messages):
    """A NOOP that gets no reply: the keys act at once, the program idles,
    the connection is closed quietly after a few seconds and the next
    command logs in again."""
    server = hostile("silent_noop")
    tarn = start_tarn(home_with(make_home, keepalive=1), [address(server, "/pub")])
    harness.wait_at_path(tarn, "/pub")
    tarn.wait_for_text("a.txt")
    server.wait_for_command("NOOP")
    tarn.press("space")  # the control-connection view, while the reply is owed
    tarn.wait_for_text(re.compile(harness.cc_header_regex(messages)), timeout=10)
    quiet_while_waiting(tarn)
    session_closed(server)
    tarn.press("space")
    harness.wait_at_path(tarn, "/pub")
    (server.tree.dirs["/pub"]).append(("new.txt", False, 3))
    tarn.press("ctrl-r")
    tarn.wait_for_text("new.txt")
    assert server.connections() == 2
    assert "CWD /pub" in [c.line for c in server.log() if c.conn == 2]
    tarn.press("space")
    assert tarn.find(shown(messages, "M_RESP_UNEXPECTED_REPLY")) is None


def test_early_226_is_read_as_unasked_and_later_replies_stay_in_step(
        start_tarn, make_home, hostile, messages):
    server = hostile("early_226")
    tarn = start_tarn(home_with(make_home), [address(server, "/")])
    harness.wait_at_path(tarn, "/")
    for attempt in (1, 2):
        move_to(tarn, "pub")
        tarn.press("enter")
        server.wait_for_command("LIST", 1 + attempt)
        harness.wait_at_path(tarn, "/")  # the listing of /pub failed
    # The CWD after it got its own 250, not the 150 left over from the
    # first listing, and all on one connection.
    assert server.connections() == 1
    assert server.lines().count("CWD /pub") == 2
    tarn.press("space")
    tarn.wait_for_text(shown(messages, "M_RESP_UNEXPECTED_REPLY"))


def test_227_to_retr_closes_the_connection(start_tarn, make_home, hostile, messages):
    server = hostile("227_to_retr")
    tarn = start_tarn(home_with(make_home), ["-f", address(server, "/pub/a.txt")])
    tarn.wait_for_text(messages["M_TRANSFER_FAILED"] % "a.txt")
    session_closed(server)
    tarn.press("Enter")
    tarn.press("space")
    tarn.wait_for_text(shown(messages, "M_RESP_OUT_OF_STEP", "RETR"))
    assert not list(tarn.cwd.glob("a.txt")) or (tarn.cwd / "a.txt").read_bytes() == b""


def test_refused_reconnection_backs_off_quietly_until_esc(start_tarn, make_home, hostile, messages):
    server = hostile("refuse_after_list")
    tarn = start_tarn(home_with(make_home), [address(server, "/pub")])
    tarn.wait_for_text(shown(messages, "M_RESP_RECONNECT_WAIT1", 1))
    quiet_while_waiting(tarn)
    esc_gives_control_back(tarn, shown(messages, "M_RESP_RECONNECT_ABORTED"))
    # The listing the lost connection was reading is named before anything else.
    tarn.wait_for_text(messages["M_LISTING_CONNECTION_LOST"] % "/pub")
    tarn.press("enter")
    assert tarn.alive()
    f10_ends(tarn, messages)


def test_unattended_fetch_gives_up_when_it_cannot_reconnect(start_tarn, make_home, hostile, messages):
    server = hostile("refuse_after_list")
    tarn = start_tarn(home_with(make_home), ["-F", address(server, "/pub/a.txt")], stderr=True)
    assert tarn.wait_exit(timeout=120) == 1
    assert messages["M_TRANSFER_FAILED"] % "a.txt" in tarn.stderr()


def test_reconnection_after_a_silent_list_lists_the_directory_asked_for(
        start_tarn, make_home, hostile, messages):
    server = hostile("silent_list")
    tarn = start_tarn(home_with(make_home, network_timeout=2), [address(server, "/pub/sub")])
    harness.wait_at_path(tarn, "/pub/sub")
    tarn.wait_for_text("b.txt")
    assert "a.txt" not in tarn.text()
    second = [c.line for c in server.log() if c.conn == 2]
    assert "CWD /pub/sub" in second
    # Every listing of the new connection has its passive address first.
    lists = [i for i, line in enumerate(second) if line.startswith("LIST")]
    assert lists and all(second[i - 1] == "PASV" for i in lists), second


def test_keys_typed_while_a_listing_comes_are_taken_after_it(start_tarn, make_home, hostile, messages):
    server = hostile("slow_list")
    tarn = start_tarn(home_with(make_home), [address(server, "/pub")])
    harness.wait_at_path(tarn, "/pub")
    move_to(tarn, "sub")
    tarn.press("enter")
    server.wait_for_command("LIST", 2)
    tarn.press("end")
    harness.wait_at_path(tarn, "/pub/sub")
    assert harness.wait_until(lambda: cursor_name(tarn) == "f19.txt"), tarn.dump()


def mark_tree_of(tarn, messages, name):
    move_to(tarn, name)
    tarn.type("M")
    tarn.wait_for_text(messages["M_WALK_TREE"].split("%s")[0].strip().split("\n")[0])
    tarn.press("enter")


def test_walk_skips_names_that_lead_out_of_the_tree(start_tarn, make_home, hostile, messages):
    server = hostile("backslash_names")
    tarn = start_tarn(home_with(make_home), [address(server, "/")])
    harness.wait_at_path(tarn, "/")
    tarn.wait_for_text("pub")
    mark_tree_of(tarn, messages, "pub")
    tarn.wait_for_text(harness.printf_regex(messages["M_MARKED_STATISTICS"].split("\n")[0]))
    walked = server.lines()
    assert "CWD /pub/ok" in walked
    assert not [line for line in walked if line.startswith("CWD") and ("\\" in line or "/.." in line
                                                                     or line.endswith("/."))]
    tarn.press("enter")
    tarn.press("space")
    tarn.wait_for_text(shown(messages, "M_RESP_NOT_WALKED", "a\\b"))


def test_walk_of_a_deep_tree_stops_at_its_limit_and_says_so(start_tarn, make_home, hostile, messages):
    server = hostile("deep_tree")
    tarn = start_tarn(home_with(make_home), [address(server, "/")])
    harness.wait_at_path(tarn, "/")
    mark_tree_of(tarn, messages, "d")
    tarn.wait_for_text(messages["M_TREE_DEPTH_LIMIT"] % 64, timeout=120)
    assert max(line.count("/") for line in server.lines() if line.startswith("CWD")) == 64


def test_status_line_says_not_connected_after_logoff(start_tarn, make_home, hostile, messages):
    server = hostile("plain")
    tarn = start_tarn(home_with(make_home), [address(server, "/pub")])
    harness.wait_at_path(tarn, "/pub")
    tarn.wait_for_text("a.txt")
    not_connected = messages["M_NOT_CONNECTED_PANEL"].split("   ")[1]
    assert not_connected not in tarn.lines()[0]
    tarn.press("ctrl-k")
    tarn.wait_for_text("Log off")
    tarn.press("enter")
    harness.wait_until(lambda: not_connected in tarn.lines()[0])
    assert not_connected in tarn.lines()[0], tarn.dump()
    assert "a.txt" in tarn.text()  # the old listing stays
