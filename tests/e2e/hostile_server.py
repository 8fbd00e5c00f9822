"""A small raw-socket FTP server on 127.0.0.1 that misbehaves on purpose.

pyftpdlib (ftpserver.py) cannot say things no sane server says; this one
can. It serves a made-up tree (a `Tree`), answers the commands a client
needs with plain replies, and a *role* replaces any part of that.

    server = HostileServer("endless_greeting").start()
    ... server.port, server.lines(), server.wait_for_command("LIST") ...
    server.stop()

Adding a role: write `def role_name(server):` that changes the server
(`server.greeting = ...`, `server.handlers["LIST"] = ...`, `server.tree =
...`, `server.options[...]`) and add it to ROLES. A handler is
`handler(session, arg)`; the session has `reply(line)`, `send(bytes)`,
`data_send(bytes)` (the passive data connection), `cwd` and `server`.
Each role's function says what it does.
"""
import collections
import socket
import threading
import time

Command = collections.namedtuple("Command", "conn line name arg")

# How long the server goes on misbehaving at most: a client that never
# gives up must not keep a test's thread alive for ever.
ENDLESS_SECONDS = 120


class Tree:
    """Directories by absolute path: {path: [(name, is_dir, size)]};
    files by absolute path: {path: bytes}."""

    def __init__(self, dirs=None, files=None):
        self.dirs = dirs if dirs is not None else {"/": []}
        self.files = files or {}

    def listdir(self, path):
        return self.dirs.get(path)

    def file(self, path):
        return self.files.get(path)


class DeepTree(Tree):
    """/d/d/d/... `depth` levels, each holding the next directory and one
    small file."""

    def __init__(self, depth):
        super().__init__()
        self.depth = depth

    def listdir(self, path):
        level = 0 if path == "/" else path.count("/")
        if path != "/" and path.strip("/").split("/") != ["d"] * level:
            return None
        entries = [("f", False, 4)]
        if level < self.depth:
            entries.append(("d", True, 0))
        return entries

    def file(self, path):
        parent, _, name = path.rpartition("/")
        return b"leaf" if name == "f" and self.listdir(parent or "/") is not None else None


def join(cwd, name):
    if name.startswith("/"):
        path = name
    else:
        path = cwd.rstrip("/") + "/" + name
    parts = []
    for part in path.split("/"):
        if part == "..":
            parts = parts[:-1]
        elif part not in ("", "."):
            parts.append(part)
    return "/" + "/".join(parts)


def listing_text(entries):
    rows = []
    for name, is_dir, size in entries:
        mode = "drwxr-xr-x" if is_dir else "-rw-r--r--"
        rows.append("%s 1 ftp ftp %10d Jan 10 12:00 %s\r\n" % (mode, size, name))
    return "".join(rows).encode("latin-1")


class Session:
    """One control connection."""

    def __init__(self, server, sock, number):
        self.server, self.sock, self.conn = server, sock, number
        self.cwd = "/"
        self.pasv = None
        self.closed_by_client = False
        self.state = {}  # what a role keeps per connection

    # -- sending -----------------------------------------------------------
    def send(self, data):
        try:
            self.sock.sendall(data)
            return True
        except OSError:
            return False

    def reply(self, line):
        return self.send(line.encode("latin-1") + b"\r\n")

    def endless(self, line, interval=0.01):
        """Sends line again and again until the client goes away."""
        end = time.monotonic() + ENDLESS_SECONDS
        while not self.server.stopping and time.monotonic() < end:
            if not self.reply(line):
                return
            time.sleep(interval)

    def trickle(self, data, interval=1.0):
        """Sends data one byte per interval."""
        for byte in data:
            if self.server.stopping or not self.send(bytes([byte])):
                return
            time.sleep(interval)

    def silent(self):
        """Answers nothing until the client goes away."""
        self.sock.settimeout(ENDLESS_SECONDS)
        try:
            while not self.server.stopping and self.sock.recv(4096):
                pass
        except OSError:
            pass

    # -- data connection ---------------------------------------------------
    def open_pasv(self):
        if self.pasv:
            self.pasv.close()
        self.pasv = socket.socket()
        self.pasv.bind(("127.0.0.1", 0))
        self.pasv.listen(1)
        self.pasv.settimeout(20)
        port = self.pasv.getsockname()[1]
        return "227 Entering Passive Mode (127,0,0,1,%d,%d)." % (port >> 8, port & 255)

    def data_send(self, data):
        """Sends data over the passive connection with 150 and 226."""
        if not self.pasv:
            return self.reply("425 Use PASV first.")
        listener, self.pasv = self.pasv, None
        try:
            conn, _ = listener.accept()
        except OSError:
            listener.close()
            return self.reply("425 Cannot open data connection.")
        listener.close()
        self.reply("150 Here it comes.")
        try:
            conn.sendall(data)
        except OSError:
            pass
        conn.close()
        return self.reply("226 Transfer complete.")

    # -- the command loop --------------------------------------------------
    def run(self):
        self.server.greeting(self)
        buffer = b""
        self.sock.settimeout(ENDLESS_SECONDS)
        while not self.server.stopping:
            try:
                chunk = self.sock.recv(4096)
            except OSError:
                break
            if not chunk:
                self.closed_by_client = True
                break
            buffer += chunk
            while b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                line = raw.rstrip(b"\r").decode("latin-1")
                name, _, arg = line.partition(" ")
                name = name.upper()
                self.server.record(Command(self.conn, line, name, arg))
                handler = self.server.handlers.get(name, default_handlers.get(name, cmd_unknown))
                if handler(self, arg) == "close":
                    return
        self.closed_by_client = self.closed_by_client or not self.server.stopping


# -- plain behaviour ---------------------------------------------------------
def greet(session):
    session.reply("220 Hostile test server ready.")


def cmd_unknown(session, arg):
    session.reply("502 Command not implemented.")


def cmd_ok(text):
    return lambda session, arg: session.reply(text)


def cmd_cwd(session, arg):
    path = join(session.cwd, arg)
    if session.server.tree.listdir(path) is None:
        return session.reply("550 %s: No such directory." % arg)
    session.cwd = path
    session.reply("250 Directory changed to %s." % path)


def cmd_cdup(session, arg):
    cmd_cwd(session, "..")


def cmd_pwd(session, arg):
    session.reply('257 "%s" is the current directory.' % session.cwd)


def cmd_pasv(session, arg):
    session.reply(session.open_pasv())


def list_path(session, arg):
    words = [w for w in arg.split() if not w.startswith("-")]
    return join(session.cwd, words[0]) if words else session.cwd


def cmd_list(session, arg):
    entries = session.server.tree.listdir(list_path(session, arg))
    if entries is None:
        return session.reply("550 No such directory.")
    session.data_send(listing_text(entries))


def cmd_retr(session, arg):
    data = session.server.tree.file(join(session.cwd, arg))
    if data is None:
        return session.reply("550 No such file.")
    session.data_send(data)


def cmd_size(session, arg):
    data = session.server.tree.file(join(session.cwd, arg))
    session.reply("213 %d" % len(data) if data is not None else "550 No such file.")


def cmd_quit(session, arg):
    session.reply("221 Goodbye.")
    return "close"


default_handlers = {
    "USER": cmd_ok("331 Password please."),
    "PASS": cmd_ok("230 Logged in."),
    "SYST": cmd_ok("215 UNIX Type: L8"),
    "TYPE": cmd_ok("200 Type set."),
    "MODE": cmd_ok("200 Mode set."),
    "STRU": cmd_ok("200 Structure set."),
    "NOOP": cmd_ok("200 NOOP ok."),
    "REST": cmd_ok("350 Restarting."),
    "CWD": cmd_cwd,
    "CDUP": cmd_cdup,
    "PWD": cmd_pwd,
    "PASV": cmd_pasv,
    "LIST": cmd_list,
    "NLST": cmd_list,
    "RETR": cmd_retr,
    "SIZE": cmd_size,
    "QUIT": cmd_quit,
}


# -- roles -------------------------------------------------------------------
def role_plain(server):
    """No fault: a small tree /pub/sub with a file in each."""
    server.tree = Tree({"/": [("pub", True, 0)],
                        "/pub": [("sub", True, 0), ("a.txt", False, 5)],
                        "/pub/sub": [("b.txt", False, 3)]},
                       {"/pub/a.txt": b"hello", "/pub/sub/b.txt": b"bee"})


def role_endless_greeting(server):
    """The greeting is "220-" lines for ever."""
    server.greeting = lambda s: s.endless("220-Welcome, and welcome again.")


def role_trickling_greeting(server):
    """The greeting arrives one byte a second."""
    server.greeting = lambda s: s.trickle(b"220 A very slow hello from the hostile server.\r\n")


def role_endless_cwd(server):
    """CWD /pub is answered with "250-" lines for ever."""
    role_plain(server)

    def cwd(session, arg):
        if join(session.cwd, arg) != "/pub":
            return cmd_cwd(session, arg)
        session.endless("250-Read the rules of this directory, line after line.")
    server.handlers["CWD"] = cwd


def role_early_226(server):
    """LIST in /pub: 226 comes before 150, then the listing."""
    role_plain(server)

    def listing(session, arg):
        entries = session.server.tree.listdir(list_path(session, arg))
        if entries is None or not session.pasv or session.cwd != "/pub":
            return cmd_list(session, arg)
        listener, session.pasv = session.pasv, None
        conn, _ = listener.accept()
        listener.close()
        session.reply("226 Transfer complete.")
        session.reply("150 Here it comes.")
        conn.sendall(listing_text(entries))
        conn.close()
    server.handlers["LIST"] = listing


def role_227_to_retr(server):
    """RETR is answered with a 227 as if it were PASV."""
    role_plain(server)
    server.handlers["RETR"] = cmd_ok("227 Entering Passive Mode (127,0,0,1,1,1).")


def role_drop_at_list(server):
    """The connection is closed at every LIST."""
    role_plain(server)
    server.handlers["LIST"] = lambda session, arg: "close"


def role_refuse_after_list(server):
    """The connection is closed at LIST and the port then refuses
    connections."""
    role_plain(server)

    def drop(session, arg):
        session.server.refuse_connections()
        return "close"
    server.handlers["LIST"] = drop


def role_silent_list(server):
    """The first LIST in /pub/sub gets no reply at all; after that (a new
    connection) everything works."""
    role_plain(server)

    def listing(session, arg):
        if session.cwd == "/pub/sub" and not session.server.options.get("list_answered"):
            session.server.options["list_answered"] = True
            return session.silent()
        return cmd_list(session, arg)
    server.handlers["LIST"] = listing


def role_slow_list(server):
    """The listing of /pub/sub, twenty files, comes a second late."""
    role_plain(server)
    server.tree.dirs["/pub/sub"] = [("f%02d.txt" % i, False, 1) for i in range(20)]

    def listing(session, arg):
        if session.cwd == "/pub/sub":
            time.sleep(1)
        return cmd_list(session, arg)
    server.handlers["LIST"] = listing


def role_silent_noop(server):
    """The first connection answers nothing from its first NOOP on, as a
    connection that died without a word; later connections work."""
    role_plain(server)

    def noop(session, arg):
        if session.conn == 1:
            return session.silent()
        return session.reply("200 NOOP ok.")
    server.handlers["NOOP"] = noop


def role_backslash_names(server):
    """Directory names with backslashes, dots and slashes next to a plain
    directory in /pub."""
    server.tree = Tree({"/": [("pub", True, 0)],
                        "/pub": [("..\\..\\up", True, 0), ("a\\b", True, 0), ("..", True, 0),
                                 (".", True, 0), ("ok", True, 0)],
                        "/pub/ok": [("good.txt", False, 4)]},
                       {"/pub/ok/good.txt": b"good"})


def raw(name):
    """A name of bytes as the listing sends it (the server's text is latin-1)."""
    return name.encode("utf-8", "surrogateescape").decode("latin-1")


# Names that must never become local names as they are: a right-to-left
# override, C1 CSI as a raw byte and as a code point, a cut sequence.
ODD_NAMES = [raw("rlo_\u202etxt.exe"), "c1_\x9b31m", raw("c1u_\u009b31m"), "cut_\xe2\x80"]


def role_odd_names(server):
    """/ holds a file of each of ODD_NAMES and good.txt; /dir<U+202E>
    holds in.txt."""
    bidi_dir = "dir" + raw("\u202e")
    top = {name: b"odd" for name in ODD_NAMES}
    top["good.txt"] = b"good"
    files = {"/" + name: data for name, data in top.items()}
    files["/%s/in.txt" % bidi_dir] = b"in"
    server.tree = Tree({"/": [(name, False, len(data)) for name, data in top.items()] + [(bidi_dir, True, 0)],
                        "/" + bidi_dir: [("in.txt", False, 2)]}, files)


def feat_mlst(session, arg):
    session.send(b"211-Features:\r\n MLST type*;size*;modify*;\r\n211 End\r\n")


def mlsd_late_550(session, arg):
    """150 and a listing on the data connection, then 550 for it."""
    entries = session.server.tree.listdir(list_path(session, arg)) or []
    if not session.pasv:
        return session.reply("425 Use PASV first.")
    listener, session.pasv = session.pasv, None
    conn, _ = listener.accept()
    listener.close()
    session.reply("150 Here it comes.")
    conn.sendall("".join("type=%s;size=%d; %s\r\n" % ("dir" if d else "file", size, name)
                         for name, d, size in entries).encode("latin-1"))
    conn.close()
    session.reply("550 Listing failed.")


def role_mlsd_late_550(server):
    """MLSD is offered; it sends its listing, then 550. LIST works."""
    role_plain(server)
    server.handlers["FEAT"] = feat_mlst
    server.handlers["MLSD"] = mlsd_late_550


def mlsd_text(entries):
    return "".join("type=%s;size=%d; %s\r\n" % ("dir" if d else "file", size, name)
                   for name, d, size in entries).encode("latin-1")


def cmd_mlsd(session, arg):
    entries = session.server.tree.listdir(list_path(session, arg))
    if entries is None:
        return session.reply("550 No such directory.")
    session.data_send(mlsd_text(entries))


# A name a NUL byte cuts, and the file its first part names.
NUL_NAME = "nul\0junk"


def role_nul_name(server):
    """/ holds NUL_NAME, "nul" (another file), good.txt and /sub, which
    holds NUL_NAME and in.txt; DELE and RNFR are agreed to."""
    entries = [(NUL_NAME, False, 4), ("nul", False, 5), ("good.txt", False, 4), ("sub", True, 0)]
    server.tree = Tree({"/": entries, "/sub": [(NUL_NAME, False, 4), ("in.txt", False, 2)]},
                       {"/nul": b"other", "/good.txt": b"good", "/sub/in.txt": b"in"})
    server.handlers["DELE"] = cmd_ok("250 Deleted.")
    server.handlers["RNFR"] = cmd_ok("350 Ready for RNTO.")
    server.handlers["RNTO"] = cmd_ok("250 Renamed.")


def role_nul_name_mlsd(server):
    """role_nul_name, listed by MLSD."""
    role_nul_name(server)
    server.handlers["FEAT"] = feat_mlst
    server.handlers["MLSD"] = cmd_mlsd


def role_deep_tree(server):
    """A tree 1,000 levels deep: /d/d/d/..."""
    server.tree = DeepTree(1000)


def role_silent_extra_logins(server):
    """The first connection is served as usual (/ with three small files and
    a directory sub); every later one is never greeted."""
    server.tree = Tree({"/": [("sub", True, 0), ("a.txt", False, 1), ("b.txt", False, 2), ("c.txt", False, 3)],
                        "/sub": [("inside.txt", False, 6)]},
                       {"/a.txt": b"a", "/b.txt": b"bb", "/c.txt": b"ccc", "/sub/inside.txt": b"inside"})
    server.greeting = lambda s: greet(s) if s.conn == 1 else s.silent()


ROLES = {
    "plain": role_plain,
    "slow_list": role_slow_list,
    "silent_extra_logins": role_silent_extra_logins,
    "endless_greeting": role_endless_greeting,
    "trickling_greeting": role_trickling_greeting,
    "endless_cwd": role_endless_cwd,
    "early_226": role_early_226,
    "227_to_retr": role_227_to_retr,
    "drop_at_list": role_drop_at_list,
    "refuse_after_list": role_refuse_after_list,
    "silent_list": role_silent_list,
    "silent_noop": role_silent_noop,
    "backslash_names": role_backslash_names,
    "deep_tree": role_deep_tree,
    "odd_names": role_odd_names,
    "mlsd_late_550": role_mlsd_late_550,
    "nul_name": role_nul_name,
    "nul_name_mlsd": role_nul_name_mlsd,
}


class HostileServer:
    """The server of one role on 127.0.0.1 and a free port, each control
    connection in its own thread."""

    def __init__(self, role="plain"):
        self.tree = Tree()
        self.greeting = greet
        self.handlers = {}
        self.options = {}
        self.stopping = False
        self.sessions = []
        self._log = []
        self._lock = threading.Lock()
        self._listener = socket.socket()
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self.port = self._listener.getsockname()[1]
        self._thread = None
        ROLES[role](self)

    def start(self):
        self._listener.listen(8)
        self._thread = threading.Thread(target=self._accept_loop, daemon=True)
        self._thread.start()
        return self

    def _accept_loop(self):
        while not self.stopping:
            try:
                sock, _ = self._listener.accept()
            except OSError:
                return
            with self._lock:
                session = Session(self, sock, len(self.sessions) + 1)
                self.sessions.append(session)
            threading.Thread(target=self._serve, args=(session,), daemon=True).start()

    def _serve(self, session):
        try:
            session.run()
        except OSError:
            pass
        finally:
            session.sock.close()

    def refuse_connections(self):
        """From now on the port refuses connections (nothing listens)."""
        self._listener.close()

    def stop(self):
        self.stopping = True
        self._listener.close()
        for session in list(self.sessions):
            try:
                session.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    # -- what the client did -----------------------------------------------
    def record(self, command):
        with self._lock:
            self._log.append(command)

    def log(self):
        with self._lock:
            return list(self._log)

    def lines(self):
        return [c.line for c in self.log()]

    def connections(self):
        with self._lock:
            return len(self.sessions)

    def wait_for_command(self, name, count=1, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if sum(1 for c in self.log() if c.name == name) >= count:
                return True
            time.sleep(0.05)
        raise AssertionError("no %s in %s" % (name, self.lines()))

    def wait_for_connections(self, count, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.connections() >= count:
                return True
            time.sleep(0.05)
        raise AssertionError("%d connections, not %d" % (self.connections(), count))
