"""A test FTP server on pyftpdlib, on 127.0.0.1 and a free port, run in a
background thread.  It records every command line it receives and can be
told to misbehave in the ways real servers and firewalls do.

Users: anonymous (any password) in `root`, and "alice"/"secret" in
`alice_home`; both may read and write.
"""
import collections
import logging
import os
import sys
import threading
import time
from pathlib import Path

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import (DTPHandler, FTPHandler, ThrottledDTPHandler, TLS_DTPHandler,
                                TLS_FTPHandler)
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

from ftpfaults import FaultOptions, ScriptedFaults

TIMEOUT_421 = "421 Timeout (900 seconds): closing control connection."
ALICE, ALICE_PASSWORD = "alice", "secret"
PERMS = "elradfmwMT"

# One received command line; conn counts the control connections from 1.
Command = collections.namedtuple("Command", "conn line name arg")


class _AbortTransfer(Exception):
    pass


class _AbortingProducer:
    """Sends the partial data, then breaks the data connection."""

    def __init__(self, partial):
        self.partial = partial

    def more(self):
        if self.partial:
            data, self.partial = self.partial, b""
            return data
        raise _AbortTransfer()


class _GeneratedProducer:
    """Sends the blocks of an iterator as they are made, so a listing of
    any size costs the server no memory."""

    def __init__(self, blocks):
        self.blocks = iter(blocks)

    def more(self):
        return next(self.blocks, b"")


class _DataHandler(DTPHandler):
    def enable_receiving(self, type, cmd):
        """Keeps the bytes of each upload as they came over the wire, before
        the server's own ASCII conversion (which still happens)."""
        super().enable_receiving(type, cmd)
        wire = self.cmd_channel.state._new_upload()
        convert = self._data_wrapper

        def record(chunk):
            wire.extend(chunk)
            return convert(chunk) if convert else chunk
        self._data_wrapper = record

    def handle_read(self):
        super().handle_read()
        if self.receive and not self._closed:
            ScriptedFaults._stall_receiving(self)
    handle_read_event = handle_read  # the loop calls this name

    def handle_error(self):
        if isinstance(sys.exc_info()[1], _AbortTransfer):
            self._resp = ("426 Connection closed; transfer aborted.", logging.getLogger("pyftpdlib").info)
            self.close()
        else:
            super().handle_error()


class _ThrottledDataHandler(_DataHandler, ThrottledDTPHandler):
    """Sends at most write_limit bytes a second, takes at most read_limit."""


class _Handler(ScriptedFaults, FTPHandler):
    """Per server a subclass with `state` set to the FtpServer."""

    state = None
    multi = None  # extra lines for the replies to the current command

    @property
    def dtp_handler(self):
        limits = {"write_limit": self.state.write_limit, "read_limit": self.state.read_limit}
        if not any(limits.values()):
            return _DataHandler
        return type("ThrottledData", (_ThrottledDataHandler,), limits)
    auth_failed_timeout = 0.1
    max_login_attempts = 1000

    # -- connection ------------------------------------------------------
    def on_connect(self):
        st = self.state
        self.conn, self.drop_after = st._new_connection()
        self.count = 0
        self.login_user = ""
        self.fw_stage = "start" if st.firewall_conf else "done"

    def handle(self):
        self.multi = self.state._take_multiline("GREETING")
        try:
            super().handle()
        finally:
            self.multi = None

    def respond(self, resp, logfun=None):
        if self.multi and len(resp) >= 3:
            code, lines = resp[:3], self.multi
            self.push("%s-%s\r\n" % (code, lines[0]) + "".join(line + "\r\n" for line in lines[1:]))
        if logfun is None:
            super().respond(resp)
        else:
            super().respond(resp, logfun)

    def recv(self, buffer_size):
        data = super().recv(buffer_size)
        if self.state.first_command_only and data:
            end = data.find(b"\n") + 1
            if 0 < end < len(data):
                self.state._record_lost(data[end:])
                data = data[:end]
        return data

    # -- commands --------------------------------------------------------
    def pre_process_command(self, line, cmd, arg):
        st = self.state
        st._record(Command(self.conn, line, cmd, arg))
        self.count += 1
        if self.drop_after is not None and self.count > self.drop_after:
            self.close()
            return
        reply = st._take_once(cmd)
        if reply:
            self.respond(reply)
            self.close_when_done()
            return
        if st._take_fault(st._silent_drops, cmd):
            self.close()
            return
        if self._scripted_fault(cmd):
            return
        reply = st._take_refused(cmd, arg)
        if reply:
            self.respond(reply)
            return
        if self.fw_stage != "done" and cmd != "QUIT":
            handled, line, cmd, arg = self._firewall(line, cmd, arg)
            if handled:
                return
        if cmd == "USER":
            self.login_user = arg
        if cmd in ("USER", "PASS"):
            reply = st._take_refusal(self.login_user, cmd)
            if reply:
                self.respond(reply)
                return
        if cmd in ("LIST", "NLST") and arg and arg.startswith("-"):
            if st.list_options == "refuse":
                self.respond("501 Options are not supported.")
                return
            if st.list_options == "unix":
                # Unix servers take leading words starting with "-" as ls options.
                words = arg.split(" ")
                while words and words[0].startswith("-"):
                    words.pop(0)
                arg = " ".join(words)
                line = cmd + (" " + arg if arg else "")
        self.multi = st._take_multiline(cmd)
        try:
            super().pre_process_command(line, cmd, arg)
        finally:
            self.multi = None

    def _firewall(self, line, cmd, arg):
        """Plays the firewall until the user's own login; returns (handled,
        line, cmd, arg) with the USER of a user@host rewritten."""
        conf = self.state.firewall_conf
        kind, stage = conf["kind"], self.fw_stage
        expected = {
            "start": {1: ("USER", conf["user"]), 2: ("USER", conf["user"]),
                      3: ("USER", "@"), 4: ("OPEN", conf["host"])}.get(kind),
            "fwpass": ("PASS", conf["password"]),
            "site": ("SITE", conf["host"]),
            "userat": ("USER", "@"),
        }.get(stage)
        if stage == "start" and kind == 3:
            stage = "userat"
        if expected is None or cmd != expected[0]:
            return self._firewall_error("expected %s at stage %s, got %r" % (
                expected and expected[0], stage, line)), line, cmd, arg
        if stage == "userat":
            user, _, host = arg.rpartition("@")
            if not user or host.lower() != conf["host"].lower():
                return self._firewall_error("expected USER user@%s, got %r" % (conf["host"], line)), line, cmd, arg
            self.fw_stage = "done"
            return False, "USER " + user, "USER", user
        if arg != expected[1]:
            return self._firewall_error("expected %s %s, got %r" % (expected + (line,))), line, cmd, arg
        if stage == "start" and kind in (1, 2):
            self.fw_stage = "fwpass"
            self.respond("331 Firewall password required.")
        elif stage == "fwpass":
            self.fw_stage = "site" if kind == 1 else "userat"
            self.respond("230 Firewall login ok.")
        else:  # SITE host (kind 1) or OPEN host (kind 4)
            self.fw_stage = "done"
            self.respond("220 Connected to %s." % conf["host"])
        return True, line, cmd, arg

    def _firewall_error(self, message):
        self.state.firewall_errors.append(message)
        self.respond("530 Firewall: " + message)
        return True

    def ftp_PASV(self, line):
        self.masquerade_address = self.state.pasv_ip
        super().ftp_PASV(line)

    def ftp_REST(self, line):
        if self.state.rest_ignored:  # agrees, then sends from the start anyway
            self.respond("350 Restarting at %s." % line)
            return
        super().ftp_REST(line)

    def ftp_SYST(self, line):
        self.respond(self.state.syst_reply)

    def ftp_CWD(self, path):
        # pyftpdlib changes the process's directory to test the path; this
        # server shares its process with the tests, so only look.
        if not self.fs.isdir(path) or not os.access(path, os.X_OK):
            self.respond("550 No such directory.")
            return None
        self.fs.cwd = self.fs.fs2ftp(path)
        self.respond('250 "%s" is the current directory.' % self.fs.cwd)
        return path

    def ftp_LIST(self, path):
        st = self.state
        if st._take_abort_list():
            self.push_dtp_data(_AbortingProducer(st.abort_partial), isproducer=True, cmd="LIST")
            return path
        payload = st._raw_listing(self.fs.fs2ftp(path))
        if callable(payload):
            self.push_dtp_data(_GeneratedProducer(payload()), isproducer=True, cmd="LIST")
            return path
        if payload is not None:
            self.push_dtp_data(payload, cmd="LIST")
            return path
        return super().ftp_LIST(path)

    def ftp_MLSD(self, path):
        raw = self.state._raw_mlsd
        payload = raw.get(self.fs.fs2ftp(path), raw.get(None))
        if payload is not None:
            self.push_dtp_data(payload, cmd="MLSD")
            return path
        return super().ftp_MLSD(path)


class _TlsHandler(_Handler, TLS_FTPHandler):
    """The same server over TLS (AUTH TLS); `implicit` starts TLS on connect."""

    dtp_handler = TLS_DTPHandler
    implicit = False

    def handle(self):
        if self.implicit:
            self.secure_connection(self.ssl_context)
        super().handle()


class FtpServer(FaultOptions):
    """The server; start() and stop() run it in a thread.  Options can be
    changed at any time, also while a client is connected."""

    def __init__(self, base_dir, host="127.0.0.1", tls=None):
        """tls: None for plain FTP, or {"certfile": PEM with the key,
        "implicit": bool, "required": bool, "plain_data": bool} for FTP over
        TLS (plain_data: data connections stay in clear whatever PROT says)."""
        self.tls = tls
        base = Path(base_dir)
        self.root = base / "ftproot"
        self.alice_home = base / "alice"
        self.root.mkdir(parents=True, exist_ok=True)
        self.alice_home.mkdir(parents=True, exist_ok=True)
        self.host = host
        self.port = None
        self._lock = threading.Lock()
        self._log = []
        self._connections = 0
        self._uploads = []
        self.lost_commands = []
        self.reset_options()

    # -- options ---------------------------------------------------------
    def reset_options(self):
        self.syst_reply = "215 UNIX Type: L8"
        # LIST and NLST options: "unix" as Unix servers (any leading "-"
        # words are ls options), "stock" as pyftpdlib has them (a few of -l,
        # -a taken, anything else such as -lLa a path: 550), "refuse" (501).
        self.list_options = "unix"
        self.pasv_ip = None
        self.firewall_conf = None
        self.firewall_errors = []
        self.abort_partial = b""
        self._refusals = {}
        self._once = {}
        self._drops = []
        self._multiline = {}
        self._raw = {}
        self._raw_mlsd = {}
        self._aborts = 0
        self._reset_faults()
        self._refused = {}
        self.write_limit = 0
        self.read_limit = 0
        self.rest_ignored = False
        self.first_command_only = False

    def refuse_logins(self, user, count, at="PASS", reply="530 Login incorrect."):
        """Refuses the next count logins of user with reply, given to the
        USER or the PASS command (at)."""
        self._refusals[user] = [count, at.upper(), reply]

    def fail_once(self, cmd, reply=TIMEOUT_421, times=1):
        """Answers the next `times` commands named cmd with reply and closes
        the control connection."""
        self._once[cmd.upper()] = [times, reply]

    def drop_after(self, count, times=1):
        """The next `times` connections are closed, without a reply, when
        the command after the first `count` ones arrives."""
        self._drops.extend([count] * times)

    def refuse(self, cmd, reply="550 Permission denied.", arg=None, times=None):
        """Answers cmd with reply and does nothing else, keeping the
        connection; only when its argument is arg, if given.  times=None:
        every time."""
        self._refused[cmd.upper()] = [times, arg, reply]

    def throttle(self, bytes_per_second, uploads=None):
        """Data connections opened from now on send at most this many bytes
        a second (0: no limit), and take at most uploads bytes a second
        (None, 0: no limit)."""
        self.write_limit = bytes_per_second
        self.read_limit = uploads or 0

    def keep_first_command_only(self):
        """Each read of a control connection keeps its first command and
        loses the rest, as a server that reads a packet as one command
        does: commands a client sends together are lost."""
        self.first_command_only = True

    def ignore_rest(self):
        """REST is answered 350 but the data still starts at byte 0, as
        some servers do."""
        self.rest_ignored = True

    def multiline(self, cmd, lines, times=None):
        """Replies to cmd (or "GREETING") become multi-line: "NNN-" and
        lines[0], then the other lines as given, then the real reply.
        times=None: every time."""
        self._multiline[cmd.upper()] = [times, list(lines)]

    def raw_listing(self, payload, path=None):
        """LIST sends these bytes instead of the real listing, for every
        directory or only for the given one ("/pub").  payload may also be a
        function that returns an iterator of byte blocks, called for each
        LIST: the listing is then made as it is sent, of any size."""
        self._raw[path] = payload if callable(payload) else bytes(payload)

    def drop_idle_after(self, seconds):
        """Connections made from now on are closed, with pyftpdlib's own
        "421 Control connection timed out.", after this long without a
        command, as servers do."""
        self._server.handler.timeout = seconds

    def raw_machine_listing(self, payload, path=None):
        """MLSD sends these bytes instead of the real listing, for every
        directory or only for the given one."""
        self._raw_mlsd[path] = bytes(payload)

    def abort_list(self, partial=b"", times=1):
        """The next LIST sends partial, then closes the data connection and
        replies 426."""
        self.abort_partial = bytes(partial)
        self._aborts = times

    def pasv_address(self, ip):
        """PASV replies name ip while the data listener stays on 127.0.0.1."""
        self.pasv_ip = ip

    def firewall(self, kind, host, user="fwuser", password="fwpass"):
        """Plays a firewall or proxy of the given kind in front of the real
        login: 1 USER/PASS of the firewall, SITE host, USER/PASS; 2 USER/PASS
        of the firewall, USER user@host, PASS; 3 USER user@host, PASS;
        4 OPEN host, USER/PASS.  Deviations are answered 530 and listed in
        firewall_errors."""
        self.firewall_conf = None if kind == 0 else {
            "kind": kind, "host": host, "user": user, "password": password}

    # -- called by the handler (server thread) ----------------------------
    def _new_connection(self):
        with self._lock:
            self._connections += 1
            drop = self._drops.pop(0) if self._drops else None
            return self._connections, drop

    def _new_upload(self):
        with self._lock:
            self._uploads.append(bytearray())
            return self._uploads[-1]

    def _record_lost(self, data):
        with self._lock:
            self.lost_commands.append(data.decode("latin-1"))

    def _record(self, command):
        with self._lock:
            self._log.append(command)

    def _take_counted(self, table, key):
        entry = table.get(key)
        if not entry:
            return None
        if entry[0] is not None:
            entry[0] -= 1
            if entry[0] <= 0:
                del table[key]
        return entry[-1]

    def _take_once(self, cmd):
        return self._take_counted(self._once, cmd)

    def _take_refused(self, cmd, arg):
        entry = self._refused.get(cmd)
        if entry and entry[1] is not None and entry[1] != arg:
            return None
        return self._take_counted(self._refused, cmd)

    def _take_multiline(self, cmd):
        return self._take_counted(self._multiline, cmd)

    def _take_refusal(self, user, cmd):
        entry = self._refusals.get(user)
        if entry and entry[1] == cmd:
            return self._take_counted(self._refusals, user)
        return None

    def _take_abort_list(self):
        if self._aborts > 0:
            self._aborts -= 1
            return True
        return False

    def _raw_listing(self, ftp_path):
        if ftp_path in self._raw:
            return self._raw[ftp_path]
        return self._raw.get(None)

    # -- what was received -------------------------------------------------
    def log(self):
        """Every command received, as Command records."""
        with self._lock:
            return list(self._log)

    def lines(self):
        """Every command line received, as sent (PASS included)."""
        return [c.line for c in self.log()]

    def args(self, name):
        """The arguments of every command of that name."""
        return [c.arg for c in self.log() if c.name == name.upper()]

    def wire_uploads(self):
        """The bytes of every upload (STOR) as they came over the wire."""
        with self._lock:
            return [bytes(data) for data in self._uploads]

    def connections(self):
        with self._lock:
            return self._connections

    def clear_log(self):
        with self._lock:
            self._log.clear()

    def wait_for_command(self, name, count=1, timeout=20):
        """Waits until `count` commands of that name have arrived."""
        deadline = time.monotonic() + timeout
        while len(self.args(name)) < count:
            if time.monotonic() > deadline:
                raise AssertionError("%d x %s not received; got %r" % (count, name, self.lines()))
            time.sleep(0.05)

    # -- running ---------------------------------------------------------
    def start(self):
        logger = logging.getLogger("pyftpdlib")
        if not logger.handlers:
            logger.addHandler(logging.StreamHandler())
        logger.setLevel(logging.WARNING)
        authorizer = DummyAuthorizer()
        authorizer.add_anonymous(str(self.root), perm=PERMS)
        authorizer.add_user(ALICE, ALICE_PASSWORD, str(self.alice_home), perm=PERMS)
        if self.tls:
            handler = type("Handler", (_TlsHandler,), {
                "state": self, "authorizer": authorizer, "ssl_context": None,
                "certfile": str(self.tls["certfile"]), "implicit": self.tls.get("implicit", False),
                "tls_control_required": self.tls.get("required", False),
                "tls_data_required": self.tls.get("required", False)})
            if self.tls.get("plain_data"):
                handler.dtp_handler = _DataHandler  # a server that accepts PROT P but ignores it
        else:
            handler = type("Handler", (_Handler,), {"state": self, "authorizer": authorizer})
        self._server = FTPServer((self.host, 0), handler, ioloop=IOLoop())
        self.port = self._server.address[1]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def _run(self):
        try:
            while not self._stop.is_set():
                self._server.serve_forever(timeout=0.05, blocking=False, handle_exit=False)
        finally:
            self._server.close_all()

    def stop(self):
        self._stop.set()
        self._thread.join(10)
        self._release_held()


def listing_line(name, size=0, directory=False, date="Jan 10 12:00"):
    """One line of a Unix-style listing."""
    mode = "drwxr-xr-x" if directory else "-rw-r--r--"
    return "%s   1 owner    group %10d %s %s" % (mode, size, date, name)


def unix_listing(*lines):
    """Raw LIST payload from lines, with CR LF endings."""
    return "".join(line + "\r\n" for line in lines).encode("latin-1")

