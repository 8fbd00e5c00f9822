"""A small anonymous FTP server on loopback for `make demo`.

    demo_server.py PORT ROOT

Stock pyftpdlib: it refuses "LIST -lLa" (it takes the options for a path), as
many servers do, and the client has to cope."""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class DemoHandler(FTPHandler):
    pass


def main():
    port, root = int(sys.argv[1]), sys.argv[2]
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elradfmw")
    DemoHandler.authorizer = authorizer
    DemoHandler.banner = "Tarn demo server ready."
    FTPServer(("127.0.0.1", port), DemoHandler).serve_forever()


if __name__ == "__main__":
    main()
