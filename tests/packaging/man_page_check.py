#!/usr/bin/env python3
"""Keeps a man page and its program from drifting apart.

  man_page_check.py PROGRAM MANPAGE [--messages README] [--simulator]

Every option `PROGRAM --help` shows must be described under OPTIONS, and every long option
described there must be one --help shows (a short alias may be in the man page alone); the
exit codes of --help's "Exit status:" are the ones under EXIT STATUS.
--messages: the man page's MESSAGES entries are the README's message table, row by row (the
message, what it means, what to do); when they differ the entries are printed, ready to paste.
--simulator: the fault kinds and exchange names --help lists are the ones the man page lists.
Prints what differs and exits 1, or exits 0 when both agree.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][\w-]*")


def plain(roff_line):
    """The text a roff line shows: no font escapes, \\- as a hyphen, no quotes around macro
    arguments."""
    text = re.sub(r"\\f[BIRP]", "", roff_line).replace("\\%", "").replace("\\-", "-").replace("\\(em", "-")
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
        return "".join(a or b for a, b in parts).replace("\\%", "").replace("\\-", "-")
    return plain(tag)


TABLE_HEAD = "| message | meaning | what to do |"


def readme_rows(readme):
    """The README's message table: (message, meaning, what to do) for each row."""
    lines = readme.splitlines()
    start = lines.index(TABLE_HEAD) if TABLE_HEAD in lines else len(lines)
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append(tuple(cell.strip().replace("`", "") for cell in line.split("|")[1:4]))
    return rows


def roff_text(text):
    """A line of running text as roff shows it as written."""
    text = text.replace("\\", "\\e")
    return "\\&" + text if text.startswith((".", "'")) else text


def messages_entries(rows):
    """The MESSAGES section's entries made from the README's table: the message as the tag,
    then what it means and, on a line of its own, what to do."""
    lines = []
    for message, meaning, advice in rows:
        lines += [".TP", roff_text(message), roff_text(meaning), ".br", roff_text(advice)]
    return lines


def entries_from_first_tag(lines):
    """A section's lines from its first .TP on: its entries, without the words before them."""
    return lines[lines.index(".TP"):] if ".TP" in lines else []


COMMAND_NAME = re.compile(r"(?<![\\%\w/])(korvel(?:\\)?-(?:update|sim)|firmware_updater)(?![\w-])")


def hyphenable_names(page):
    """The command and file names in the filled text of the page (macro lines outside NAME and
    .nf blocks) without the \\% that keeps roff from hyphenating or breaking them."""
    found, filled = set(), True
    for name, lines in page.items():
        if name == "NAME":
            continue
        for line in lines:
            if line.startswith(".nf"):
                filled = False
            elif line.startswith(".fi"):
                filled = True
            elif filled and line.startswith("."):
                found |= {f"{name}: {line}" for _ in COMMAND_NAME.findall(line)}
    return found


def report(what, missing):
    for item in sorted(missing):
        print(f"{what}: {item}")
    return bool(missing)


REPORT_HEAD = "| field | kinds | what |"


def check_report_fields(program, page, readme_path):
    """The fields of --report: the man page's REPORT section lists what the README's table does,
    and a press against a port that does not exist writes no field that neither names."""
    man_fields = {man_tag_text(tag).strip() for tag in tags(page["REPORT"])}
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    readme_fields = set()
    if REPORT_HEAD in readme:
        for line in readme[readme.index(REPORT_HEAD):].splitlines()[2:]:
            if not line.startswith("| `"):
                break
            readme_fields.add(line.split("`")[1])
    failed = report("a report field in the README, not under REPORT", readme_fields - man_fields)
    failed |= report("a report field under REPORT, not in the README", man_fields - readme_fields)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "report.jsonl")
        subprocess.run([program, "--port", os.path.join(folder, "no-such-port"), "--report", path],
                       cwd=folder, capture_output=True, check=False)
        with open(path, encoding="utf-8") as f:
            written = {key for line in f for key in json.loads(line)}
    failed |= report("a field --report writes, not under REPORT", written - man_fields)
    return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("manpage")
    parser.add_argument("--messages")
    parser.add_argument("--simulator", action="store_true")
    parser.add_argument("--report-fields", action="store_true",
                        help="the REPORT fields: the README's (--messages) and what --report writes")
    args = parser.parse_args()

    help_text = subprocess.run([args.program, "--help"], check=True, capture_output=True,
                               text=True, timeout=60).stdout
    with open(args.manpage, encoding="utf-8") as f:
        page = sections(f.read())

    help_options = set(OPTION.findall(help_text))
    man_options = set()
    for tag in tags(page["OPTIONS"]):
        man_options |= set(OPTION.findall(man_tag_text(tag)))
    failed = report("in --help, not in the man page's OPTIONS", help_options - man_options)
    failed |= report("in the man page's OPTIONS, not in --help",
                     {o for o in man_options - help_options if o.startswith("--")})

    # A window's help has no exit status to give (nor its man page a section for one).
    exit_status = help_text[help_text.index("Exit status:"):] if "Exit status:" in help_text else ""
    help_codes = set(re.findall(r"(?:[:,]\s+|\n)(\d+) ", exit_status))
    man_codes = {man_tag_text(tag).strip() for tag in tags(page.get("EXIT STATUS", []))}
    failed |= report("an exit code --help gives, not under EXIT STATUS", help_codes - man_codes)
    failed |= report("an exit code under EXIT STATUS, not in --help", man_codes - help_codes)

    failed |= report("a command or file name that roff may hyphenate (write it \\%name)",
                     hyphenable_names(page))

    if args.messages:
        with open(args.messages, encoding="utf-8") as f:
            rows = readme_rows(f.read())
        expected = messages_entries(rows)
        if not rows:
            failed |= report("the README has no message table", [TABLE_HEAD])
        elif entries_from_first_tag(page["MESSAGES"]) != expected:
            # Printed whole, so that it can replace the section's entries as it stands.
            print(f"the MESSAGES entries of {args.manpage} are not the README's message table; "
                  "from its first .TP on, the section should read:")
            print("\n".join(expected))
            failed = True

    if args.report_fields:
        failed |= check_report_fields(args.program, page, args.messages)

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
