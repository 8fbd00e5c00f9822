#!/usr/bin/env python3
"""Checks that every message text used as a printf format in the sources is
given the arguments its conversions need: the number of arguments, and their
kind where the expression shows it (a text, a number).

The conversions of each id come from src/config/message_formats.def, which
the language loader also enforces on every language file, so together they
make sure no language text is ever formatted with the wrong arguments.

    check_message_args.py [SOURCE_DIR]
Prints the mismatches and exits 1 when there are any."""
import re
import sys
from pathlib import Path

# Function name -> index of its format argument; arguments after it fill it.
# ask_box takes its button list between the format and the arguments.
FORMAT_AT = {
    "cc_log": 0, "status_popup": 0, "set_process_status": 0, "fatal_error": 0,
    "message_box": 1, "ask_box": 1, "fprintf": 1, "printf": 0, "snprintf": 2,
    "sprintf": 1, "debug_log": 0, "fatal_startup": 0,
    "report_status": 0, "report_process_status": 0, "report_notice": 1, "engine_fatal": 0,
}
SKIP_AFTER_FORMAT = {"ask_box": 1}

CONVERSION = re.compile(r"(hh|h|ll|l|q|L|z|j|t)?([diouxXcsfeEgGaA])")


def conversions(listed):
    """'sllu' -> ['s', 'llu']"""
    out, pos = [], 0
    while pos < len(listed):
        m = CONVERSION.match(listed, pos)
        if not m:
            raise ValueError("bad conversion list %r" % listed)
        out.append(m.group(0))
        pos = m.end()
    return out


def read_formats(root):
    table = {}
    for line in (root / "src/config/message_formats.def").read_text().splitlines():
        m = re.match(r'\s*MSGFMT\((M_\w+),\s*"([^"]*)"\)', line)
        if m:
            table[m.group(1)] = conversions(m.group(2))
    return table


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: " " * len(m.group(0)), text, flags=re.S)
    return re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)


def call_args(text, open_paren):
    """Top-level argument texts of the call whose '(' is at open_paren."""
    depth, args, start, i = 0, [], open_paren + 1, open_paren
    while i < len(text):
        c = text[i]
        if c in "\"'":
            end = i + 1
            while end < len(text) and text[end] != c:
                end += 2 if text[end] == "\\" else 1
            i = end
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[start:i].strip())
                return args
        elif c == "," and depth == 1:
            args.append(text[start:i].strip())
            start = i + 1
        i += 1
    return None


def enclosing_call(text, pos):
    """(function name, '(' position) of the innermost call around pos."""
    depth, i = 0, pos - 1
    while i >= 0:
        c = text[i]
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                if c != "(":
                    return None, None
                m = re.search(r"([A-Za-z_][\w:]*)\s*$", text[:i])
                return (m.group(1).split("::")[-1] if m else None), i
            depth -= 1
        elif c == ";" and depth == 0:
            return None, None
        i -= 1
    return None, None


def kind_of(expr):
    """'s' for an expression that is plainly a text, 'n' for plainly a
    number, None when the text of the expression does not tell."""
    e = expr.strip()
    if e.startswith('"') or e.endswith(".c_str()") or e.startswith("msg(") or e.endswith(".data()"):
        return "s"
    if re.fullmatch(r"-?\d+[uUlL]*", e) or e.startswith(("static_cast<int>", "static_cast<unsigned")):
        return "n"
    return None


def check(root):
    table = read_formats(root)
    problems = []
    for path in sorted((root / "src").rglob("*.cpp")):
        if path.name.endswith("_test.cpp"):
            continue
        text = strip_comments(path.read_text(encoding="latin-1"))
        for m in re.finditer(r"\bmsg\(\s*(M_\w+)\s*\)", text):
            name, paren = enclosing_call(text, m.start())
            if name not in FORMAT_AT:
                continue
            args = call_args(text, paren)
            at = FORMAT_AT[name]
            if args is None or len(args) <= at or not re.fullmatch(r"msg\(\s*%s\s*\)" % m.group(1), args[at]):
                continue  # the message is an argument here, not the format
            line = text.count("\n", 0, m.start()) + 1
            where = "%s:%d" % (path.relative_to(root), line)
            given = args[at + 1 + SKIP_AFTER_FORMAT.get(name, 0):]
            wanted = table.get(m.group(1))
            if wanted is None:
                problems.append("%s: %s has no entry in message_formats.def" % (where, m.group(1)))
                continue
            if len(given) != len(wanted):
                problems.append("%s: %s takes %d argument(s) (%s), %d given" % (
                    where, m.group(1), len(wanted), "".join(wanted) or "none", len(given)))
                continue
            for conv, expr in zip(wanted, given):
                kind = kind_of(expr)
                if kind and (kind == "s") != (conv == "s"):
                    problems.append("%s: %s wants %%%s for %r" % (where, m.group(1), conv, expr))
    problems += missing_formats(root, table)
    return problems


def missing_formats(root, table):
    """Every message id needs its conversions listed: the language loader
    checks each text against them."""
    ids = root / "src" / "config" / "message_ids.def"
    names = re.findall(r"^MSG\((M_\w+),", ids.read_text(encoding="latin-1"), re.M)
    return ["message_ids.def: %s has no entry in message_formats.def" % n for n in names if n not in table]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    problems = check(root)
    for p in problems:
        print(p)
    print("message arguments: %d problem(s)" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
