"""Checks the documents of an installed tree as its user reads them:

    check_installed_docs.py --tree PREFIX --tool-source tools/

- velomark-log(1) has a section for every command of the tool's argument parser (the source's),
  naming each of its options, and man renders it without a warning;
- the README, the documents and both manual pages speak of the installed commands: none names the
  source tree's scripts/ or build/ folders."""
import argparse
import gzip
import os
import pathlib
import re
import shutil
import subprocess
import sys

SOURCE_TREE_ONLY = re.compile(r"(?<![\w/.-])(?:\./)?(?:scripts|build)/")


def manual_page_faults(page, parser):
    faults = []
    commands = parser._subparsers._group_actions[0].choices
    for name, sub in commands.items():
        heading = f'.SS "velomark\\-log {name.replace("-", chr(92) + "-")}:'
        if heading not in page:
            faults.append(f"velomark-log(1) has no section for the command {name}")
            continue
        section = page.split(heading, 1)[1].split(".SS ", 1)[0]
        for action in sub._actions:
            for flag in action.option_strings:
                if flag not in ("-h", "--help") and f"\\fB{flag.replace('-', chr(92) + '-')}\\fR" not in section:
                    faults.append(f"velomark-log(1): the command {name} has no entry for {flag}")
    return faults


def rendering_faults(path):
    if not shutil.which("man"):
        return []
    done = subprocess.run(["man", "--warnings", "-l", str(path)], capture_output=True, text=True,
                          env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="0"))
    return [f"man -l {path.name}: {line}" for line in done.stderr.splitlines() if line.strip()] + \
        ([f"man -l {path.name} failed ({done.returncode})"] if done.returncode else [])


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--tree", required=True, type=pathlib.Path)
    arguments.add_argument("--tool-source", required=True, type=pathlib.Path)
    args = arguments.parse_args()
    sys.path.insert(0, str(args.tool_source.resolve()))
    from velomark_log import cli

    manuals = args.tree / "share" / "man" / "man1"
    pages = {path: gzip.decompress(path.read_bytes()).decode("utf-8") for path in sorted(manuals.glob("*.1.gz"))}
    faults = []
    tool_page = manuals / "velomark-log.1.gz"
    if tool_page not in pages:
        faults.append(f"no {tool_page}")
    else:
        faults += manual_page_faults(pages[tool_page], cli.parser())
    for path in pages:
        faults += rendering_faults(path)
    documents = sorted((args.tree / "share" / "doc" / "velomark").rglob("*.md"))
    if not documents:
        faults.append("no documents in share/doc/velomark")
    texts = {path: path.read_text(encoding="utf-8") for path in documents} | pages
    for path, text in texts.items():
        for number, line in enumerate(text.splitlines(), 1):
            if SOURCE_TREE_ONLY.search(line):
                faults.append(f"{path.relative_to(args.tree)}:{number}: names the source tree: {line.strip()}")
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(f"check_installed_docs.py: {len(faults)} faults in the documents of {args.tree}")
    print(f"check_installed_docs.py: {len(pages)} manual pages and {len(documents)} documents of {args.tree} "
          "speak of the installed commands")


if __name__ == "__main__":
    main()
