#!/usr/bin/env python3
"""Checks the layer order of src/: a file includes headers only from its own
folder and from folders below it. The order, from the top down:

    core  remote_ops  panels  transfer  ftp  bookmarks  ui  config  term  util

Four shared entry points may still be included from anywhere (the process-wide
state and two drawing calls); each is listed in SHARED with the reason it is
still shared, so that removing one is a one-line change here.

The engine (ftp/ and transfer/) reports to an observer and draws nothing: it
includes nothing of ui/, panels/, core/ or remote_ops/, shared entry points
included. Its tests may attach the screen's observer (TEST_HELPERS), to drive
the dialogs the engine asks through it.

    check_layers.py [SOURCE_DIR]
Prints every include that points upward and exits 1 when there is one."""
import re
import sys
from pathlib import Path

ORDER = ["core", "remote_ops", "panels", "transfer", "ftp",
         "bookmarks", "ui", "config", "term", "util"]
RANK = {name: len(ORDER) - i for i, name in enumerate(ORDER)}

SHARED = {
    "core/app.h": "process-wide state",
    "core/display.h": "process-wide display state",
    "panels/refresh.h": "redraw request",
    "panels/status_popup.h": "one-line progress popup",
}

# Folders each engine folder may not include at all, whatever their rank.
ENGINE = ("ftp", "transfer")
ABOVE_ENGINE = ("ui", "panels", "core", "remote_ops")

TEST_HELPERS = {
    "panels/screen_observer.h": "engine tests that answer the screen's dialogs",
    "ui/test_ui.h": "a screen over a pseudo-terminal and scripted keys",
    "panels/browsing_session.h": "engine tests that drive the program's one session",
}

# The engine works on the session it is given: its own files never name the
# browsing session, in code (comments may speak of a site).
BROWSING_SESSION = re.compile(r"\bsite\s*[.,);]|[(&]\s*site\b|\bbrowsing_session\b|\bcurrent_dir\(\)")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"', re.M)


def is_test(path):
    return path.stem.endswith("_test") or path.stem.endswith("_test_util")


def forbidden(path, own, folder, header):
    """Why the include breaks the layer order, or None when it does not."""
    if is_test(path) and header in TEST_HELPERS:
        return None
    if own in ENGINE and folder in ABOVE_ENGINE:
        return "which the engine may not use: it reports to its observer"
    if header not in SHARED and RANK[folder] >= RANK[own]:
        return "from a layer above its own"
    return None


def upward_includes(src):
    """Yields (file, included header, reason) for each include out of order."""
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h") or path.parent.parent != src:
            continue
        own = path.parent.name
        if own not in RANK:
            continue
        for m in INCLUDE.finditer(path.read_text(errors="replace")):
            folder, header = m.group(1), "%s/%s" % m.groups()
            if folder == own or folder not in RANK:
                continue
            reason = forbidden(path, own, folder, header)
            if reason:
                yield path.relative_to(src), header, reason


def browsing_session_uses(src):
    """Yields (file, line number, line) where the engine names the browsing session."""
    for folder in ENGINE:
        for path in sorted((src / folder).glob("*")):
            if path.suffix not in (".cpp", ".h") or is_test(path):
                continue
            for number, line in enumerate(path.read_text(errors="replace").split("\n"), 1):
                if BROWSING_SESSION.search(line.split("//")[0]):
                    yield path.relative_to(src), number, line.strip()


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    bad = list(upward_includes(root / "src"))
    for path, header, reason in bad:
        print("%s includes %s %s" % (path, header, reason))
    folders = {p.name for p in (root / "src").iterdir() if p.is_dir()}
    for missing in sorted(folders - set(RANK)):
        print("src/%s has no place in the layer order" % missing)
        bad.append(missing)
    named = list(browsing_session_uses(root / "src"))
    for path, number, line in named:
        print("%s:%d names the browsing session: %s" % (path, number, line))
    bad += named
    print("layers: %d upward includes or uses of the browsing session" % len(bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
