"""Holds every version of the product equal to the build's (project() in CMakeLists.txt): what the
plug-in's RegisterUserPlugin reports through the installed vxhost, with the vendor; the Debian
package's Version field; the log tool's __version__ in tools/velomark_log/__init__.py; and what the
installed velomark-log --version prints. Prints one line per source and exits 1 when any differs
or cannot be read."""
import argparse
import ast
import pathlib
import re
import subprocess
import sys


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise LookupError(f"{' '.join(command)} exited {done.returncode}: {done.stderr.strip() or done.stdout.strip()}")
    return done.stdout


def field(text, name):
    match = re.search(rf"^{name}:\s*(.*?)\s*$", text, re.MULTILINE)
    if not match:
        raise LookupError(f"no '{name}:' line in\n{text}")
    return match.group(1)


def module_version(init_file):
    tree = ast.parse(pathlib.Path(init_file).read_text(encoding="utf-8"), filename=str(init_file))
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, "id", None) == "__version__" for t in node.targets):
            if isinstance(node.value, ast.Constant) and isinstance(node.value.value, str):
                return node.value.value
            raise LookupError(f"{init_file}: __version__ is not a plain text")
    raise LookupError(f"{init_file} defines no __version__")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--version", required=True, help="the build's version")
    parser.add_argument("--vendor", required=True, help="the build's vendor")
    parser.add_argument("--deb", required=True, help="the Debian package")
    parser.add_argument("--tree", required=True, help="the unpacked package's usr folder")
    parser.add_argument("--tool-source", required=True, help="the log tool's __init__.py in the source tree")
    args = parser.parse_args()

    tree = pathlib.Path(args.tree)
    sources = {
        "RegisterUserPlugin (vxhost info)": lambda: field(run(str(tree / "bin/vxhost"), "info"), "Version"),
        "Debian package": lambda: run("dpkg-deb", "--field", args.deb, "Version").strip(),
        "velomark_log.__version__": lambda: module_version(args.tool_source),
        "velomark-log --version": lambda: run(str(tree / "bin/velomark-log"), "--version").strip(),
    }
    failed = False
    print(f"{'build (CMakeLists.txt)':34} {args.version}")
    for name, read in sources.items():
        try:
            value = read()
        except (LookupError, OSError, SyntaxError) as error:
            print(f"{name:34} cannot be read: {error}")
            failed = True
            continue
        # A program may print its name before the version ("velomark-log 14.1.0").
        same = value == args.version or value.split()[-1:] == [args.version]
        print(f"{name:34} {value}{'' if same else '   <- differs'}")
        failed |= not same
    vendor = field(run(str(tree / "bin/vxhost"), "info"), "Vendor")
    print(f"{'vendor (vxhost info)':34} {vendor}{'' if vendor == args.vendor else '   <- differs from ' + args.vendor}")
    failed |= vendor != args.vendor
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
