"""End-to-end harness: runs a program in a pseudo-terminal and reads the
screen through an xterm emulator; builds private homes for Tarn.

Terminal  - any program in a pty: keys in, screen, colours, bells, exit status,
            CPU use and resident memory (also cpu_use/rss_bytes for any pid).
Tarn      - the Tarn binary in a Terminal, with a private HOME.
make_home - a HOME with .tarn/, the language file and a tarn.ini.
run_plain - the binary without a terminal, for start-up errors.
read_messages / printf_regex - the language file's texts for assertions.
"""
import fcntl
import os
import re
import resource
import select
import shlex
import shutil
import signal
import struct
import subprocess
import termios
import threading
import time
from pathlib import Path

import pexpect

from terminal import XtermScreen, XtermStream

HERE = Path(__file__).resolve().parent
SOURCE_DIR = Path(os.environ.get("TARN_SOURCE_DIR") or HERE.parent.parent)
BINARY = Path(os.environ.get("TARN_BINARY") or "/work/main/build/test/tarn")
# One factor for every wait, for slow machines and sanitizer builds.
TIMEOUT = float(os.environ.get("TARN_E2E_TIMEOUT", "20"))
ANON_PASSWORD = "tester@example.org"

CSI = "\x1b["
_NAMED_KEYS = {
    "enter": "\r", "tab": "\t", "backspace": "\x7f", "esc": "\x1b", "space": " ",
    "up": CSI + "A", "down": CSI + "B", "right": CSI + "C", "left": CSI + "D",
    "home": CSI + "H", "end": CSI + "F", "pgup": CSI + "5~", "pgdn": CSI + "6~",
    "insert": CSI + "2~", "delete": CSI + "3~", "ins": CSI + "2~", "del": CSI + "3~",
    "f1": "\x1bOP", "f2": "\x1bOQ", "f3": "\x1bOR", "f4": "\x1bOS",
    "f5": CSI + "15~", "f6": CSI + "17~", "f7": CSI + "18~", "f8": CSI + "19~",
    "f9": CSI + "20~", "f10": CSI + "21~",
}
for _n, _code in enumerate(["23", "24", "25", "26", "28", "29", "31", "32", "33", "34"], 1):
    _NAMED_KEYS["shift-f%d" % _n] = CSI + _code + "~"
for _c in "abcdefghijklmnopqrstuvwxyz":
    _NAMED_KEYS["ctrl-" + _c] = chr(ord(_c) - 96)
    _NAMED_KEYS["alt-" + _c] = "\x1b" + _c
for _c in "0123456789":
    _NAMED_KEYS["alt-" + _c] = "\x1b" + _c


def key_bytes(name):
    """The bytes an xterm sends for a key name (case-insensitive)."""
    try:
        return _NAMED_KEYS[name.lower()].encode("latin-1")
    except KeyError:
        raise KeyError("unknown key name %r" % name) from None


def on_tall_screen(start_tarn, rows=50):
    """start_tarn with Tarn on a screen tall enough that the control view
    still shows the start of a login above the server's list of features."""
    def start(*args, **kwargs):
        kwargs.setdefault("rows", rows)
        return start_tarn(*args, **kwargs)
    return start


def wait_until(predicate, timeout=None, interval=0.05):
    """Polls predicate until it returns a true value; returns that value or
    None after the timeout."""
    deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def cpu_seconds(pid):
    """utime + stime of a process, in seconds (/proc/<pid>/stat)."""
    with open("/proc/%d/stat" % pid) as f:
        # The name in parentheses may hold blanks: count fields after it.
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_use(pid, seconds):
    """CPU seconds per wall-clock second of a process over an interval."""
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)


def rss_bytes(pid):
    """Resident set size of a process in bytes (/proc/<pid>/status)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class Terminal:
    """A program in a pseudo-terminal of rows x cols, TERM=xterm."""

    def __init__(self, argv, env=None, cwd=None, rows=25, cols=80,
                 stderr_path=None, encoding="latin-1", preexec_fn=None):
        self.rows, self.cols = rows, cols
        self.screen = XtermScreen(cols, rows)
        self.stream = XtermStream(self.screen, encoding)
        self.raw = bytearray()
        self.stderr_path = Path(stderr_path) if stderr_path else None
        self._lock = threading.Lock()
        self._eof = threading.Event()
        self._esc_pending = None  # None, "seq" or "lone": what the last key was
        self._slave = None
        command, args = argv[0], list(argv[1:])
        if self.stderr_path is not None:
            # Same pid (exec), so /proc/<pid> is the program's.
            script = 'exec "$@" 2>%s' % shlex.quote(str(self.stderr_path))
            command, args = "/bin/sh", ["-c", script, "sh", argv[0]] + args
        self.child = pexpect.spawn(command, args, env=env, cwd=cwd,
                                   dimensions=(rows, cols), echo=False, preexec_fn=preexec_fn)
        self.pid = self.child.pid
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        self._reader.start()

    # -- output ----------------------------------------------------------
    def _read_loop(self):
        fd = self.child.child_fd
        while True:
            try:
                ready, _, _ = select.select([fd], [], [], 0.2)
                if not ready:
                    continue
                data = os.read(fd, 65536)
            except (OSError, ValueError):
                data = b""
            if not data:
                self._eof.set()
                return
            with self._lock:
                self.raw += data
                self.stream.feed(data)

    def feed(self, data):
        """Feeds bytes to the screen as if the program had written them."""
        with self._lock:
            self.raw += data
            self.stream.feed(data)

    def lines(self):
        with self._lock:
            return list(self.screen.display)

    def text(self):
        return "\n".join(self.lines())

    def dump(self):
        """The screen with row numbers, for failure messages."""
        return "\n".join("%2d|%s|" % (i, line) for i, line in enumerate(self.lines()))

    def find(self, text):
        """(row, col) of the first occurrence of text (or of a compiled regex)
        on the screen, or None."""
        for row, line in enumerate(self.lines()):
            if isinstance(text, re.Pattern):
                m = text.search(line)
                col = m.start() if m else -1
            else:
                col = line.find(text)
            if col >= 0:
                return row, col
        return None

    def wait_for_text(self, text, timeout=None):
        """Waits until text (a string or compiled regex) is on the screen;
        returns its (row, col)."""
        pos = wait_until(lambda: self.find(text), timeout)
        if pos is None:
            raise AssertionError("%r not on screen after %ss:\n%s"
                                 % (text, TIMEOUT if timeout is None else timeout, self.dump()))
        return pos

    def wait_for_gone(self, text, timeout=None):
        if not wait_until(lambda: self.find(text) is None, timeout):
            raise AssertionError("%r still on screen:\n%s" % (text, self.dump()))

    def colour(self, row, col):
        """(fg, bg, bold) of a cell, pyte's colour names ("blue", "brown", ...)."""
        with self._lock:
            return self.screen.colour(row, col)

    def attr(self, row, col):
        """A cell's colours as the program's attribute byte (0x17 = grey on blue)."""
        with self._lock:
            return self.screen.attr(row, col)

    def colour_of(self, text, timeout=None):
        """(fg, bg, bold) of the first cell of text once it is shown."""
        return self.colour(*self.wait_for_text(text, timeout))

    def attr_of(self, text, timeout=None):
        """The attribute byte of the first cell of text once it is shown."""
        return self.attr(*self.wait_for_text(text, timeout))

    def cursor(self):
        """(row, col, hidden)."""
        with self._lock:
            c = self.screen.cursor
            return c.y, c.x, c.hidden

    def bell_count(self):
        """BEL bytes the program has written so far."""
        with self._lock:
            return self.raw.count(b"\x07")

    def stderr(self):
        """What the program wrote on stderr (only with stderr_path)."""
        try:
            return self.stderr_path.read_bytes().decode("latin-1")
        except (AttributeError, FileNotFoundError):
            return ""

    # -- input -----------------------------------------------------------
    def _input_pending(self):
        """Bytes written to the program that it has not read yet, or None
        when that cannot be known."""
        if self._slave is None:
            try:
                # The program's stdin is the slave side; its input queue
                # holds what the program has not read.
                self._slave = os.open(os.readlink("/proc/%d/fd/0" % self.pid),
                                      os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
            except OSError:
                return None
        try:
            return struct.unpack("i", fcntl.ioctl(self._slave, termios.FIONREAD, b"\0" * 4))[0]
        except OSError:
            return None

    def _settle_escape(self):
        """The program's key decoder takes every byte that is waiting after
        an ESC as part of one sequence, and waits 400 ms for the byte after
        a lone ESC: let it finish the previous key first."""
        if self._esc_pending is None:
            return
        drained = wait_until(lambda: self._input_pending() in (0, None), interval=0.01)
        if self._input_pending() is None or not drained:
            time.sleep(0.3)
        time.sleep(0.6 if self._esc_pending == "lone" else 0.05)
        self._esc_pending = None

    def write(self, data):
        """Writes raw bytes to the program's input."""
        self._settle_escape()
        os.write(self.child.child_fd, data)
        if data.startswith(b"\x1b"):
            self._esc_pending = "lone" if data == b"\x1b" else "seq"

    def type(self, text):
        """Types literal text (Latin-1)."""
        self.write(text.encode("latin-1"))

    def press(self, *names):
        """Presses named keys: "Enter", "F10", "Esc", "PgDn", "ctrl-x", "alt-x"..."""
        for name in names:
            self.write(key_bytes(name))

    def resize(self, rows, cols):
        """Gives the terminal a new size as a window system does: the
        emulated screen follows, then the program gets SIGWINCH."""
        with self._lock:
            self.rows, self.cols = rows, cols
            self.screen.resize(rows, cols)
        self.child.setwinsize(rows, cols)

    # -- process ---------------------------------------------------------
    def cmdline(self):
        """The program's argument area as /proc shows it (NULs as blanks)."""
        with open("/proc/%d/cmdline" % self.pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("latin-1")

    def alive(self):
        return self.child.isalive()

    def cpu_seconds(self):
        """User plus system CPU time the program has used so far."""
        return cpu_seconds(self.pid)

    def cpu_use(self, seconds):
        """CPU seconds the program uses per second of wall time, measured
        over the next `seconds`."""
        return cpu_use(self.pid, seconds)

    def rss(self):
        """The program's resident memory in bytes."""
        return rss_bytes(self.pid)

    def wait_exit(self, timeout=None):
        """Waits for the end of the program and of its output; returns the
        exit status, or minus the signal number."""
        if not wait_until(lambda: not self.child.isalive(), timeout):
            raise AssertionError("program still running:\n" + self.dump())
        self._eof.wait(5)
        self._reader.join(5)
        if self.child.signalstatus is not None:
            return -self.child.signalstatus
        return self.child.exitstatus

    def kill(self):
        if self.child.isalive():
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            wait_until(lambda: not self.child.isalive(), 10)

    def close(self):
        self.kill()
        self._eof.wait(2)
        if self._slave is not None:
            os.close(self._slave)
            self._slave = None
        try:
            self.child.close(force=True)
        except Exception:  # noqa: BLE001 - already gone
            pass


# ---------------------------------------------------------------------------
# Language file texts

def read_messages(path):
    """{M_NAME: text} from a language file: groups {M_NAME "line" "line"},
    values joined with newlines, lines starting with # skipped."""
    parts = []
    for line in Path(path).read_bytes().decode("latin-1").split("\n"):
        if line.startswith("#"):
            continue
        line = line.rstrip(" \r\n")
        if line:
            parts.append(line + " ")
    text = "".join(parts)
    messages = {}
    for group in re.finditer(r'\{\s*([^\s"]+)((?:\s*"(?:[^"\\]|\\.)*")*)\s*\}', text):
        values = re.findall(r'"((?:[^"\\]|\\.)*)"', group.group(2))
        messages[group.group(1)] = "\n".join(values)
    return messages


_PRINTF = re.compile(r"%[-+ #0]*(\d+|\*)?(\.(\d+|\*))?(hh|h|ll|l|L|z|j|t)?[diouxXeEfgGcspn%]")


def printf_regex(fmt):
    """A regex for the output of a printf format: each conversion matches
    any text, %% a percent sign."""
    out, pos = [], 0
    for m in _PRINTF.finditer(fmt):
        out.append(re.escape(fmt[pos:m.start()]))
        out.append("%" if m.group(0) == "%%" else ".*?")
        pos = m.end()
    out.append(re.escape(fmt[pos:]))
    return re.compile("".join(out))


def count_regex(messages, plural, singular):
    """A regex for a text that comes as its singular form for a count of
    one and its plural form otherwise."""
    return re.compile("(?:%s)|(?:%s)" % (printf_regex(messages[singular]).pattern,
                                        printf_regex(messages[plural]).pattern))


def cc_header_regex(messages):
    """The control-connection view's header line, with any number of lines."""
    return count_regex(messages, "M_CCLINES", "M_CCLINES1")


# ---------------------------------------------------------------------------
# Private homes

def ini_text(sections):
    """tarn.ini text from {section: {key: value}}."""
    out = []
    for section, keys in sections.items():
        out.append("[%s]" % section)
        out.extend("%s = %s" % (k, v) for k, v in keys.items())
        out.append("")
    return "\n".join(out)


def ini_override(text, overrides):
    """Sets keys in an INI text: an existing key line of the section is
    replaced, a new key goes right after the section header (the first line
    of a key counts), a new section is appended."""
    lines = text.split("\n")
    for section, keys in overrides.items():
        for key, value in keys.items():
            new = "%s = %s" % (key, value)
            header, index = None, None
            for i, line in enumerate(lines):
                if line.startswith("["):
                    if header is not None:
                        break
                    if line[1:].split("]", 1)[0].lower() == section.lower():
                        header = i
                elif header is not None and not line.startswith(";") and "=" in line:
                    if line.split("=", 1)[0].strip().lower() == key.lower():
                        index = i
                        break
            if index is not None:
                lines[index] = new
            elif header is not None:
                lines.insert(header + 1, new)
            else:
                lines += ["[%s]" % section, new]
    return "\n".join(lines)


def make_home(base, ini=None, overrides=None, nls=True, anonymous_password=ANON_PASSWORD,
              use_tls="no"):
    """Creates base/home with .tarn/ (0700) and returns the home path.

    ini: None copies the shipped etc/tarn.ini (empty when there is none);
         a dict {section: {key: value}} writes exactly that;
         False writes no tarn.ini at all.
    overrides: {section: {key: value}} applied on top.
    nls: True copies the shipped nls/english.nls into .tarn/; a string
         (or bytes) is written as .tarn/english.nls; False writes none.
    anonymous_password: set in [network] unless the settings name one, so
         that the program asks nothing at start; None leaves it out.
    use_tls: the [network] use-TLS set unless the settings name it (plain
         FTP by default, for the servers without TLS); None leaves it out.
    """
    home = Path(base) / "home"
    tarn_dir = home / ".tarn"
    tarn_dir.mkdir(parents=True, exist_ok=True)
    tarn_dir.chmod(0o700)
    if nls is True:
        shutil.copy(SOURCE_DIR / "nls" / "english.nls", tarn_dir / "english.nls")
    elif nls:
        data = nls.encode("latin-1") if isinstance(nls, str) else nls
        (tarn_dir / "english.nls").write_bytes(data)
    if ini is False:
        return home
    if ini is None:
        shipped = SOURCE_DIR / "etc" / "tarn.ini"
        text = shipped.read_text("latin-1") if shipped.exists() else ""
    else:
        text = ini_text(ini)
    overrides = dict(overrides or {})
    named = {key.lower() for source in (ini or {}, overrides)
             for section, keys in source.items() if section.lower() == "network"
             for key in keys}
    for key, value in (("anonymous-password", anonymous_password), ("use-TLS", use_tls)):
        if value is not None and key.lower() not in named:
            overrides["network"] = dict(overrides.get("network", {}), **{key: value})
    (tarn_dir / "tarn.ini").write_text(ini_override(text, overrides) + "\n", "latin-1")
    return home


def tarn_env(home, extra=None):
    """The environment the program gets: a private HOME, TERM=xterm, the C
    locale, a private TMPDIR, and the sanitizer options of the caller."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm", "LC_ALL": "C"}
    for name, value in os.environ.items():
        if name.endswith("SAN_OPTIONS"):
            env[name] = value
    if home is not None:
        env["HOME"] = str(home)
        tmp = Path(home).parent / "tmp"
        tmp.mkdir(exist_ok=True)
        env["TMPDIR"] = str(tmp)
    env.update(extra or {})
    return {k: v for k, v in env.items() if v is not None}


class Tarn(Terminal):
    """The Tarn binary in a terminal with a private HOME.

    home: a path made by make_home; args: the command-line arguments;
    env: extra variables (a value of None removes one); stderr: True sends
    stderr to a file (read with .stderr()) instead of the terminal;
    file_size_limit: bytes, the most any file the program writes may hold
    (RLIMIT_FSIZE, as on a full disk); encoding: how the emulated terminal
    decodes the output ("utf-8" when the program runs in a UTF-8 locale).
    """

    def __init__(self, home, args=(), env=None, cwd=None, rows=25, cols=80,
                 stderr=False, binary=None, file_size_limit=None, encoding="latin-1"):
        self.home = Path(home)
        self.args = list(args)
        self.cwd = Path(cwd) if cwd else self.home.parent / "cwd"
        self.cwd.mkdir(exist_ok=True)
        stderr_path = self.home.parent / ("stderr.%d.txt" % time.monotonic_ns()) if stderr else None
        limit = None
        if file_size_limit is not None:
            def limit():
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
                # Python ignores the signal of the limit; a shell would not.
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        super().__init__([str(binary or BINARY)] + list(args), env=tarn_env(self.home, env),
                         cwd=str(self.cwd), rows=rows, cols=cols, stderr_path=stderr_path,
                         preexec_fn=limit, encoding=encoding)


def run_plain(home, args=(), env=None, cwd=None, stdin=b"", timeout=None, binary=None):
    """Runs the binary without a terminal; returns (status, stdout, stderr)
    with the outputs as Latin-1 text."""
    proc = subprocess.run([str(binary or BINARY)] + list(args), input=stdin,
                          capture_output=True, env=tarn_env(home, env),
                          cwd=str(cwd) if cwd else None,
                          timeout=TIMEOUT if timeout is None else timeout)
    return proc.returncode, proc.stdout.decode("latin-1"), proc.stderr.decode("latin-1")


# ---------------------------------------------------------------------------
# The remote panel

def ftp_address(server, path="/"):
    """The ftp address of a path on a test server."""
    return "ftp://127.0.0.1:%d%s" % (server.port, path)


def wait_at_path(tarn, path, timeout=None):
    """Waits for the remote panel's bottom line to name path on 127.0.0.1."""
    want = "127.0.0.1:" + path
    if not wait_until(lambda: tarn.lines()[-1].strip() == want, timeout):
        raise AssertionError("not at %s:\n%s" % (path, tarn.dump()))
