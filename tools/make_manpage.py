"""Writes the manual page velomark-log(1) from the tool's argument parser, so that the page names
every command and option the program has, with the program's own words for each:

    /usr/bin/python3 -B make_manpage.py --version 14.1.0 --date 2026-12-31 -o velomark-log.1

The build runs it (cmake/Install.cmake); it imports the tool from the folder beside it."""
import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from velomark_log import cli  # noqa: E402

EXAMPLES = """\
vxhost run /usr/share/velomark/examples/demo/demo_drive.json \\-\\-data\\-folder data
velomark\\-log check data/Log
velomark\\-log summary data/Log \\-\\-csv measures.csv
velomark\\-log plot data/Log \\-o drive.png
velomark\\-log report data/Log \\-o report.html"""

FILES = [
    ("/usr/share/velomark/examples/", "the example drives, for vxhost run"),
    ("/usr/share/velomark/docs/", "the log's schemas, which check and package read"),
    ("/usr/share/doc/velomark/docs/analysis.md",
     "the log tool at length: each command, the driving measures and their definitions, recipes for "
     "pandas, DuckDB, R, MATLAB and Excel"),
    ("/usr/share/doc/velomark/docs/csv\\-format.md", "every column of a log file, and its metadata file"),
]


def text(words):
    """A paragraph for roff: backslashes kept, no line taken for a request."""
    words = " ".join(words.split()).replace("\\", "\\e")
    return "\\&" + words if words[:1] in (".", "'") else words


def option(name):
    return name.replace("-", "\\-")


def synopsis(name, sub):
    parts = [f".B velomark\\-log {option(name)}"]
    # The options first, then the operands.
    for action in sorted(sub._actions, key=lambda a: not a.option_strings):
        if isinstance(action, argparse._HelpAction):
            continue
        metavar = action.metavar or action.dest.upper()
        if action.option_strings:
            flag = option(action.option_strings[-1])
            taken = f"\n.I {metavar}" if action.nargs != 0 else ""
            parts.append(f".B {flag}{taken}" if action.required else
                         f".RB [ {flag}" + (f"\n.IR {metavar} ]" if action.nargs != 0 else " ]"))
        else:
            parts.append(f".IR {metavar} ..." if action.nargs in ("+", "*") else f".I {metavar}")
    return "\n".join(parts)


def options(sub):
    lines = []
    for action in sub._actions:
        if isinstance(action, argparse._HelpAction):
            continue
        metavar = action.metavar or action.dest.upper()
        if action.option_strings:
            flags = ", ".join(f"\\fB{option(flag)}\\fR" + (f" \\fI{metavar}\\fR" if action.nargs != 0 else "")
                              for flag in action.option_strings)
        else:
            flags = f"\\fI{metavar}\\fR"
        lines += [".TP", flags, text((action.help or "") % {"default": action.default})]
    return lines


def page(version, date):
    top = cli.parser()
    commands = top._subparsers._group_actions[0]
    helps = {choice.dest: choice.help for choice in commands._choices_actions}
    names = ", ".join(option(name) for name in commands.choices)
    lines = [f'.TH VELOMARK\\-LOG 1 "{date}" "Velomark {version}" "Velomark"',
             ".SH NAME", f"velomark\\-log \\- the log tool of Velomark: {names}",
             ".SH SYNOPSIS"]
    for number, (name, sub) in enumerate(commands.choices.items()):
        lines += ([".br"] if number else []) + [synopsis(name, sub)]
    lines += [".br", ".B velomark\\-log \\-\\-version", ".SH DESCRIPTION", text(top.description),
              "Each command is described below, as its", ".B \\-\\-help", "gives it.", ".SH COMMANDS"]
    for name, sub in commands.choices.items():
        lines += [f'.SS "velomark\\-log {option(name)}: {text(helps[name])}"', text(sub.description), *options(sub)]
    lines += [".SH EXIT STATUS", text(top.epilog.removeprefix("Exit status: ")), ".SH EXAMPLES", ".EX", EXAMPLES, ".EE", ".SH FILES"]
    for path, what in FILES:
        lines += [".TP", f".I {path}", text(what)]
    lines += [".SH SEE ALSO", ".BR vxhost (1)"]
    return "\n".join(lines) + "\n"


def main():
    arguments = argparse.ArgumentParser(description="Writes velomark-log(1) from the tool's argument parser.")
    arguments.add_argument("--version", required=True)
    arguments.add_argument("--date", required=True, help="the page's date, YYYY-MM-DD")
    arguments.add_argument("-o", "--output", required=True)
    args = arguments.parse_args()
    pathlib.Path(args.output).write_text(page(args.version, args.date), encoding="utf-8")


if __name__ == "__main__":
    main()
