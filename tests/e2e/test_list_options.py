"""LIST options on servers that do not take them: stock pyftpdlib takes
"-lLa" for a path (550), others refuse any option (501). The listing is
asked for again without options, the rest of the session goes without, and
a listing refused even then says so in the server's words."""
import pytest

import harness
from test_browse import address, make_tree

# About LIST and its listings: pyftpdlib offers MLSD, which these tarns do not use.
pytestmark = pytest.mark.list_only


def at_path(tarn, path):
    want = "127.0.0.1:" + path
    if not harness.wait_until(lambda: tarn.lines()[-1].strip() == want):
        raise AssertionError("not at %s:\n%s" % (path, tarn.dump()))


@pytest.mark.parametrize("options", ["stock", "refuse"])
def test_refused_options_are_dropped_for_the_session(start_tarn, ftp_server, messages, options):
    make_tree(ftp_server)
    ftp_server.list_options = options
    tarn = start_tarn(args=[address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    assert ftp_server.args("LIST") == ["-lLa", ""]
    tarn.type(" ")  # the control-connection view says why
    tarn.wait_for_text(messages["M_RESP_LIST_WITHOUT_OPTIONS"][3:])  # "[-]" is not shown
    tarn.type(" ")
    tarn.wait_for_text("readme.txt")

    tarn.type("C")  # into linux/: no options tried again
    tarn.wait_for_text(messages["M_ENTER_DIRECTORY"].strip())
    tarn.type("linux")
    tarn.press("enter")
    at_path(tarn, "/pub/linux")
    tarn.wait_for_text("kernel.tar")
    tarn.press("ctrl-r")
    ftp_server.wait_for_command("LIST", 4)
    assert ftp_server.args("LIST") == ["-lLa", "", "", ""]


def test_listing_refused_without_options_shows_the_reply_and_ctrl_r_retries(
        start_tarn, ftp_server, messages):
    make_tree(ftp_server)
    ftp_server.list_options = "stock"
    ftp_server.refuse("LIST", "550 Listing is not for you.", times=2)
    tarn = start_tarn(args=[address(ftp_server, "/pub")])
    box = messages["M_LISTING_REFUSED"].split("\n")[0]
    tarn.wait_for_text(box)
    tarn.wait_for_text("550 Listing is not for you.")
    assert ftp_server.args("LIST") == ["-lLa", ""]
    tarn.press("enter")
    tarn.wait_for_gone(box)
    tarn.type(" ")  # to the remote panel, which has no listing
    tarn.wait_for_text(messages["M_HAVENT_BEEN_CONNECTED"])

    tarn.press("ctrl-r")  # the server lets it through now
    at_path(tarn, "/pub")
    tarn.wait_for_text("readme.txt")
    assert ftp_server.args("LIST") == ["-lLa", "", ""]


def test_useflags_says_which_way_it_went(start_tarn, ftp_server, messages):
    make_tree(ftp_server)
    ftp_server.list_options = "unix"
    tarn = start_tarn(args=[address(ftp_server, "/pub")])
    at_path(tarn, "/pub")
    tarn.type("F")
    tarn.wait_for_text(messages["M_RESP_LIST_OPTIONS_OFF"].replace("[-] ", ""))
    tarn.type("F")
    tarn.wait_for_text((messages["M_RESP_LIST_OPTIONS_ON"] % " -lLa").replace("[-] ", ""))
    tarn.press("ctrl-r")
    ftp_server.wait_for_command("LIST", 2)
    assert ftp_server.args("LIST") == ["-lLa", "-lLa"]
