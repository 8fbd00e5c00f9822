"""Fixtures of the end-to-end tests.

ftp_server  - a started FtpServer (ftpserver.py) on 127.0.0.1, stopped after.
messages    - {M_NAME: text} of the shipped language file.
make_home   - make_home(**kw) -> a private HOME under the test's tmp dir.
start_tarn  - start_tarn(home=None, args=(), **kw) -> a running Tarn, killed after.
"""
import itertools

import pytest

import harness
from ftpserver import FtpServer


@pytest.fixture
def ftp_server(tmp_path):
    server = FtpServer(tmp_path / "ftp").start()
    yield server
    server.stop()


@pytest.fixture(scope="session")
def messages():
    return harness.read_messages(harness.SOURCE_DIR / "nls" / "english.nls")


@pytest.fixture
def make_home(tmp_path):
    counter = itertools.count()

    def make(**kwargs):
        return harness.make_home(tmp_path / ("h%d" % next(counter)), **kwargs)
    return make


@pytest.fixture
def start_tarn(make_home):
    running = []

    def start(home=None, args=(), **kwargs):
        tarn = harness.Tarn(home or make_home(), args, **kwargs)
        running.append(tarn)
        return tarn
    yield start
    for tarn in running:
        tarn.close()
