#!/usr/bin/env python3
"""Keeps a man page and its program from drifting apart.

  man_page_check.py PROGRAM MANPAGE [--messages README] [--simulator]

Every option `PROGRAM --help` shows must be described under OPTIONS, and every long option
described there must be one --help shows (a short alias may be in the man page alone); the
exit codes of --help's "Exit status:" are the ones under EXIT STATUS.
--messages: the man page's MESSAGES entries are the README's message table, message by message.
--simulator: the fault kinds and exchange names --help lists are the ones the man page lists.
Prints what differs and exits 1, or exits 0 when both agree.
"""
import argparse
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][\w-]*")


def plain(roff_line):
    """The text a roff line shows: no font escapes, \\- as a hyphen, no quotes around macro
    arguments."""
    text = re.sub(r"\\f[BIRP]", "", roff_line).replace("\\-", "-").replace("\\(em", "-")
    if text.startswith("."):
        text = re.sub(r"^\.\w+\s*", "", text)
        text = re.sub(r'"([^"]*)"', r"\1", text) if not text.startswith('"') else text
    return text


def sections(page):
    found, name = {}, None
    for line in page.splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            found[name] = []
        elif name is not None:
            found[name].append(line)
    return found


def tags(lines):
    """The tag lines of .TP entries, as shown."""
    return [lines[i + 1] for i, line in enumerate(lines[:-1]) if line.startswith(".TP")]


def man_tag_text(tag):
    """A .TP tag as shown, joined from a macro such as .BR "a" ", " b."""
    if tag.startswith(".") and not tag.startswith('."'):
        parts = re.findall(r'"([^"]*)"|(\S+)', re.sub(r"^\.\w+\s*", "", tag))
        return "".join(a or b for a, b in parts).replace("\\-", "-")
    return plain(tag)


def readme_messages(readme):
    lines = readme.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("What the messages mean"))
    cells = []
    for line in lines[start + 1:]:
        if cells and not line.startswith("|"):
            break
        if line.startswith('| "'):
            cells.append(line.split("|")[1].strip().replace("`", ""))
    return cells


def report(what, missing):
    for item in sorted(missing):
        print(f"{what}: {item}")
    return bool(missing)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("manpage")
    parser.add_argument("--messages")
    parser.add_argument("--simulator", action="store_true")
    args = parser.parse_args()

    help_text = subprocess.run([args.program, "--help"], check=True, capture_output=True,
                               text=True).stdout
    with open(args.manpage, encoding="utf-8") as f:
        page = sections(f.read())

    help_options = set(OPTION.findall(help_text))
    man_options = set()
    for tag in tags(page["OPTIONS"]):
        man_options |= set(OPTION.findall(man_tag_text(tag)))
    failed = report("in --help, not in the man page's OPTIONS", help_options - man_options)
    failed |= report("in the man page's OPTIONS, not in --help",
                     {o for o in man_options - help_options if o.startswith("--")})

    exit_status = help_text[help_text.index("Exit status:"):]
    help_codes = set(re.findall(r"(?:[:,]\s+|\n)(\d+) ", exit_status))
    man_codes = {man_tag_text(tag).strip() for tag in tags(page["EXIT STATUS"])}
    failed |= report("an exit code --help gives, not under EXIT STATUS", help_codes - man_codes)
    failed |= report("an exit code under EXIT STATUS, not in --help", man_codes - help_codes)

    if args.messages:
        with open(args.messages, encoding="utf-8") as f:
            table = set(readme_messages(f.read()))
        listed = {man_tag_text(tag) for tag in tags(page["MESSAGES"])}
        failed |= report("in the README's message table, not in the man page", table - listed)
        failed |= report("in the man page's MESSAGES, not in the README's table", listed - table)

    if args.simulator:
        kinds = set(re.search(r"Kinds: ([^.]*)\.", help_text).group(1).replace(",", " ").split())
        exchanges = set(help_text.split("Exchanges:")[1].split("\n\n")[0].split())
        shown = set()
        for line in page["OPTIONS"]:
            if line.startswith((".B ", ".BR ")):
                shown.add(man_tag_text(line).rstrip(",.;"))
        failed |= report("a fault kind --help lists, not in the man page", kinds - shown)
        failed |= report("an exchange --help lists, not in the man page", exchanges - shown)
        failed |= report("in the man page's exchange list, not in --help",
                         {w for w in shown if re.fullmatch(r"[a-zA-Z0-9]+(-[a-zA-Z0-9]+)*", w)}
                         - exchanges - kinds - {"firmware", "bootloader", "exhausted", "silent"})

    if failed:
        return 1
    print(f"{args.manpage}: {len(help_options)} options and {len(help_codes)} exit codes agree "
          "with --help")
    return 0


if __name__ == "__main__":
    sys.exit(main())
