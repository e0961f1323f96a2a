#!/usr/bin/python3
"""vxhost.exe on a console, as a person at it sees it: Wine gives a program whose standard streams
are a Unix terminal a Windows console and shows what the program writes to it on that terminal, in
UTF-8. Messages written to the console as UTF-16 arrive with every character; UTF-8 bytes written
as they are would be read in the console's code page and arrive garbled.

  console_check.py WINE VXHOST_EXE
"""
import os
import pty
import re
import select
import sys
import tempfile
import time

ESCAPE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def run_on_terminal(command, folder, answer_after=None, answer=b"", signal_after=None):
    """Runs command on a pseudo-terminal in folder; types answer once answer_after shows, then sends
    the signal signal_after when one is given. Returns what the terminal showed, escape sequences
    taken out; run_on_terminal.exit_status is the program's exit status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execv(command[0], command)
    shown, typed = b"", False
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the program ended and the terminal closed
            break
        if not chunk:
            break
        shown += chunk
        if answer_after and not typed and answer_after in ESCAPE.sub(b"", shown):
            time.sleep(0.3)  # the dialog has to be reading keys
            os.write(fd, answer)
            if signal_after:
                os.kill(pid, signal_after)
            typed = True
    else:
        os.kill(pid, 9)
        sys.exit("console_check: vxhost.exe did not end within a minute; it showed:\n%r" % shown)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    run_on_terminal.exit_status = os.waitstatus_to_exitcode(status)
    return ESCAPE.sub(b"", shown)


def expect(condition, what, shown):
    if not condition:
        sys.exit("console_check: %s; the console showed:\n%s" % (what, shown.decode("utf-8", "replace")))


def main():
    wine, vxhost = sys.argv[1], sys.argv[2]
    name = "Zoé€Журнал日誌"
    with tempfile.TemporaryDirectory(prefix="vxhost-console-") as folder:
        plugin = os.path.join(folder, name, "missing.dll")
        shown = run_on_terminal([wine, vxhost, "info", "--plugin", windows_path(plugin)], folder)
        expect(b"cannot" in shown and name.encode() in shown, "the message lacks the folder's name " + name, shown)

        with open(os.path.join(folder, "drive.json"), "w", encoding="utf-8") as f:
            f.write("""{"name": "console drive", "duration": 2, "stepsPerSecond": 10,
 "roads": [{"name": "Main", "centreLine": [[0, 0], [1000, 0]], "carriagewayWidth": 7, "lanes": 2,
   "waypoints": [{"name": "profile", "distance": 10, "commands": ["* SET PROFILE *"]},
                 {"name": "on", "distance": 14, "commands": ["* LOG START *"]}]}],
 "instances": [{"id": 1, "driven": true, "model": "Sedan", "road": "Main", "lane": 2,
                "speedProfile": [{"time": 0, "speed": 72}]}]}""")
        # Typed on the keyboard: Latin-1, a letter code page 1252 has but 437 lacks, Cyrillic, and a
        # character outside the Basic Multilingual Plane (two UTF-16 units).
        session = "Zoé€Ж😀"
        shown = run_on_terminal([wine, vxhost, "run", "drive.json"], folder, b"Demo Session ID",
                                session.encode() + b"\r")
        drawn, _, summary = shown.partition(b"Drive finished")
        # Wine's console draws a character outside the Basic Multilingual Plane as two replacement
        # characters, so only the others are looked for on the screen.
        expect("Zoé€Ж".encode() in drawn, "the drawn dialog does not show the typed Zoé€Ж", shown)
        files = os.listdir(os.path.join(folder, "data", "Log"))
        expect(any(session in f for f in files), "no file name holds the session %s: %s" % (session, files), shown)
        expect("Zoé€Ж".encode() in summary, "the summary does not name the file with Zoé€Ж", shown)

        # Ctrl-C while the dialog waits for a key, typed into it or sent as SIGINT (which Wine hands
        # to the console's control handler as Ctrl-C): the dialog closes by its close box and the
        # drive ends in order with the summary and the status 128 + 2, without another key.
        for what, keys, signal in (("typed", b"\x03", None), ("sent as SIGINT", b"", 2)):
            shown = run_on_terminal([wine, vxhost, "run", "drive.json"], folder, b"Demo Session ID", keys, signal)
            expect(b"Drive stopped by signal 2: " in shown, "Ctrl-C %s gave no summary" % what, shown)
            expect(run_on_terminal.exit_status == 130,
                   "Ctrl-C %s gave the exit status %d, not 130" % (what, run_on_terminal.exit_status), shown)


main()
