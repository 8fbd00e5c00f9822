"""Faults of the test server that script the data connection itself: a
silent drop at a command, data connections that stall, break, never end or
never open.  Mixed into ftpserver's handler (ScriptedFaults) and server
(FaultOptions)."""
import socket
import threading


def closed_port():
    """A loopback port that nobody listens on (just freed)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ScriptedFaults:
    """Handler side; `state` is the FtpServer."""

    @staticmethod
    def _stall_receiving(channel):
        """An upload set to stall (FaultOptions.stall_upload): once past its
        bytes, what was written is on disk and nothing more is read."""
        st = channel.cmd_channel.state
        if st.upload_stall_at is None or channel.get_transmitted_bytes() < st.upload_stall_at:
            return
        st.upload_stall_at = None
        channel.file_obj.flush()
        channel.ioloop.unregister(channel._fileno)
        idler = getattr(channel, "_idler", None)
        if idler is not None and not idler.cancelled:
            idler.cancel()
        st._hold(channel)

    def _scripted_fault(self, cmd):
        """Plays a fault set with FtpServer.data_fault or no_data_connection;
        True when the command was answered that way."""
        st = self.state
        if cmd in ("PASV", "PORT") and st._take_fault(st._no_data, "DATA"):
            if cmd == "PORT":
                self.respond("200 PORT command successful.")  # and never connect
            else:
                port = closed_port()
                self.respond("227 Entering Passive Mode (127,0,0,1,%d,%d)." % (port >> 8, port & 0xFF))
            return True
        fault = st._take_counted(st._data_faults, cmd)
        if not fault:
            return False
        self.respond("150 File status okay. About to open data connection.")
        self._play_data_fault(*fault)
        return True

    def _play_data_fault(self, partial, then):
        channel = self.data_channel
        if channel is None:  # the data connection is still on its way
            self.ioloop.call_later(0.05, self._play_data_fault, partial, then)
            return
        # Take the socket away from pyftpdlib: from here the script owns it.
        self.data_channel = None
        self.ioloop.unregister(channel._fileno)
        idler = getattr(channel, "_idler", None)
        if idler is not None and not idler.cancelled:
            idler.cancel()
        sock = channel.socket
        self.state._hold(channel)
        sock.setblocking(True)
        try:
            sock.sendall(partial)
        except OSError:
            pass
        if then == "stall":
            return
        if then == "endless":
            self._pump_listing(sock, 0)
            return
        sock.close()
        if then == "426":
            self.respond("426 Connection closed; transfer aborted.")
        elif then == "drop":
            self.close()
        # "quiet": the data ends, the final reply never comes

    def _pump_listing(self, sock, number):
        """Listing lines without end, until the client closes."""
        chunk = b"".join(b"-rw-r--r--   1 owner    group          1 Jan 10 12:00 endless%08d\r\n"
                         % (number + i) for i in range(100))
        sock.setblocking(False)  # a client that stops reading must not block the server
        try:
            sock.send(chunk)
        except BlockingIOError:
            pass
        except OSError:
            sock.close()
            return
        self.ioloop.call_later(0.01, self._pump_listing, sock, number + 100)


class FaultOptions:
    """Server side: the options and what the handler takes from them."""

    def _reset_faults(self):
        self.upload_stall_at = None
        self._silent_drops = {}
        self._data_faults = {}
        self._no_data = {}
        if not hasattr(self, "_held"):
            self._held, self._held_lock = [], threading.Lock()

    def drop_on(self, cmd, times=1, after=0):
        """After `after` more commands named cmd, the next `times` of them
        close the control connection without any reply."""
        self._silent_drops[cmd.upper()] = [times, after, True]

    def data_fault(self, cmd, partial=b"", then="stall", times=1):
        """The next `times` commands named cmd (LIST, RETR) are answered 150
        and send partial on the data connection instead of the real data;
        then "stall" keeps both connections open and silent, "426" closes
        the data connection and replies 426, "drop" closes the data and the
        control connection without a reply, "quiet" closes the data
        connection and never replies, "endless" sends listing lines until
        the client closes."""
        self._data_faults[cmd.upper()] = [times, (bytes(partial), then)]

    def no_data_connection(self, times=1, after=0):
        """After `after` more PASV or PORT commands, the next `times` of them
        get a data connection that never opens: PASV names a port nobody
        listens on, PORT is accepted and never connected to."""
        self._no_data["DATA"] = [times, after, True]

    def stall_upload(self, after):
        """The next upload stops being read once `after` bytes of it (or a
        block more) are written to its file: both connections stay open and
        silent, as over a network that broke on the way."""
        self.upload_stall_at = after

    def _hold(self, channel):
        """Keeps a scripted data connection open until the server stops."""
        with self._held_lock:
            self._held.append(channel)

    def _take_fault(self, table, key):
        """_take_counted for entries [times, after, value]: the first
        `after` matches pass untouched."""
        entry = table.get(key)
        if entry and entry[1] > 0:
            entry[1] -= 1
            return None
        return self._take_counted(table, key)

    def _release_held(self):
        with self._held_lock:
            for channel in self._held:
                try:
                    channel.socket.close()
                except OSError:
                    pass
