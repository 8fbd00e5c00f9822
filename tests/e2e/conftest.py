"""Fixtures of the end-to-end tests.

ftp_server  - a started FtpServer (ftpserver.py) on 127.0.0.1, stopped after.
messages    - {M_NAME: text} of the shipped language file.
make_home   - make_home(**kw) -> a private HOME under the test's tmp dir.
              In a test marked list_only its tarn.ini says use-MLSD = no
              (unless the test sets use-MLSD itself): for tests about LIST
              and its listings against pyftpdlib, which offers MLSD.
start_tarn  - start_tarn(home=None, args=(), **kw) -> a running Tarn, killed after.
"""
import itertools

import pytest

import harness
from ftpserver import FtpServer
from hostile_server import HostileServer


@pytest.fixture
def ftp_server(tmp_path):
    server = FtpServer(tmp_path / "ftp").start()
    yield server
    server.stop()


@pytest.fixture(scope="session")
def messages():
    return harness.read_messages(harness.SOURCE_DIR / "nls" / "english.nls")


LIST_ONLY = {"network": {"use-MLSD": "no"}}


def pytest_configure(config):
    config.addinivalue_line("markers", "list_only: the test's tarn lists with LIST, never MLSD")


def with_list_only(overrides):
    """overrides with use-MLSD = no added, unless they name use-MLSD."""
    merged = {section: dict(keys) for section, keys in (overrides or {}).items()}
    network = merged.setdefault("network", {})
    if not any(key.lower() == "use-mlsd" for key in network):
        network.update(LIST_ONLY["network"])
    return merged


@pytest.fixture
def make_home(tmp_path, request):
    counter = itertools.count()
    list_only = request.node.get_closest_marker("list_only") is not None

    def make(**kwargs):
        if list_only and kwargs.get("ini") is not False:
            kwargs["overrides"] = with_list_only(kwargs.get("overrides"))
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


@pytest.fixture
def hostile():
    """hostile(role): a HostileServer playing role, stopped after the test."""
    started = []

    def start(role):
        server = HostileServer(role).start()
        started.append(server)
        return server
    yield start
    for server in started:
        server.stop()
