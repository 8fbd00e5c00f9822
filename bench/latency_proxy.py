#!/usr/bin/env python3
"""A loopback FTP proxy that adds round-trip time.

Every chunk, in both directions, on the control connection and on passive
data connections, is held for half the round-trip time before it goes on,
in order. Replies 227 and 229 are rewritten to ports the proxy listens on,
so that the client's data connections pass through it too (each such port
takes one connection, then closes). Active mode (PORT, EPRT) is not
proxied: clients are to use passive mode.

    latency_proxy.py RTT_MS SERVER_PORT [LISTEN_PORT]

Prints the port it listens on (one line), then serves until killed.
Plain FTP only: a TLS control connection cannot be rewritten."""
import asyncio
import re
import sys

HOST = "127.0.0.1"
PASV = re.compile(rb"^227 .*?(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)")
EPSV = re.compile(rb"^229 .*?\(([^\d])\1\1(\d+)\1\)")
CHUNK = 1 << 16
RUNNING = set()   # the data connections' tasks, held until they end


class DelayedPipe:
    """Copies reader to writer, each chunk released half an RTT after it
    was read; a reply filter may rewrite whole lines first."""

    def __init__(self, delay, reader, writer, rewrite=None):
        self.delay, self.reader, self.writer, self.rewrite = delay, reader, writer, rewrite
        self.queue = asyncio.Queue()

    async def run(self):
        await asyncio.gather(self.read(), self.write())

    async def read(self):
        loop = asyncio.get_running_loop()
        pending = b""
        try:
            while True:
                data = await self.reader.read(CHUNK)
                if not data:
                    break
                if self.rewrite:
                    pending += data
                    cut = pending.rfind(b"\n") + 1
                    if cut == 0:
                        continue
                    lines, pending = pending[:cut], pending[cut:]
                    data = b"".join([await self.rewrite(l) for l in lines.splitlines(True)])
                await self.queue.put((loop.time() + self.delay, data))
        except (ConnectionError, OSError):
            pass
        if pending:
            await self.queue.put((loop.time() + self.delay, pending))
        await self.queue.put((loop.time() + self.delay, None))

    async def write(self):
        loop = asyncio.get_running_loop()
        try:
            while True:
                due, data = await self.queue.get()
                wait = due - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    break
                self.writer.write(data)
                await self.writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            try:
                if self.writer.can_write_eof():
                    self.writer.write_eof()
            except (ConnectionError, OSError, RuntimeError):
                pass


async def join(delay, client_r, client_w, server_port, rewrite=None):
    """Joins a client connection to the server's port through two delayed pipes."""
    try:
        server_r, server_w = await asyncio.open_connection(HOST, server_port)
    except OSError:
        client_w.close()
        return
    await asyncio.gather(DelayedPipe(delay, client_r, server_w).run(),
                         DelayedPipe(delay, server_r, client_w, rewrite).run())
    for w in (client_w, server_w):
        w.close()


async def one_data_port(delay, server_port):
    """A listener for one data connection to server_port; returns its port."""
    done = asyncio.get_running_loop().create_future()

    async def accept(r, w):
        listener.close()
        # Once its listener is closed nothing else may hold this task (the
        # event loop keeps only weak references), and a task collected while
        # it waits never closes its sockets.
        task = asyncio.current_task()
        RUNNING.add(task)
        try:
            await join(delay, r, w, server_port)
        finally:
            RUNNING.discard(task)
        if not done.done():
            done.set_result(None)

    listener = await asyncio.start_server(accept, HOST, 0)
    port = listener.sockets[0].getsockname()[1]
    # A client that never connects must not keep the port for ever.
    asyncio.get_running_loop().call_later(120, listener.close)
    return port


def control_rewriter(delay):
    async def rewrite(line):
        m = PASV.match(line)
        if m:
            server_port = int(m.group(5)) * 256 + int(m.group(6))
            port = await one_data_port(delay, server_port)
            return b"227 Entering Passive Mode (127,0,0,1,%d,%d).\r\n" % (port >> 8, port & 255)
        m = EPSV.match(line)
        if m:
            port = await one_data_port(delay, int(m.group(2)))
            return b"229 Entering Extended Passive Mode (|||%d|)\r\n" % port
        return line
    return rewrite


async def main():
    rtt_ms, server_port = float(sys.argv[1]), int(sys.argv[2])
    listen_port = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    delay = rtt_ms / 2000.0

    async def control(r, w):
        await join(delay, r, w, server_port, control_rewriter(delay))

    server = await asyncio.start_server(control, HOST, listen_port)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
