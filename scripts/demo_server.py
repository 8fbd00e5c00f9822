"""A small anonymous FTP server on loopback for `make demo`.

    demo_server.py PORT ROOT

pyftpdlib takes "LIST -lLa" for a path; like Unix servers, this one drops
leading option words of LIST and NLST first."""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class DemoHandler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        if cmd in ("LIST", "NLST") and arg:
            words = arg.split(" ")
            while words and words[0].startswith("-"):
                words.pop(0)
            arg = " ".join(words)
        super().pre_process_command(line, cmd, arg)


def main():
    port, root = int(sys.argv[1]), sys.argv[2]
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elradfmw")
    DemoHandler.authorizer = authorizer
    DemoHandler.banner = "Tarn demo server ready."
    FTPServer(("127.0.0.1", port), DemoHandler).serve_forever()


if __name__ == "__main__":
    main()
