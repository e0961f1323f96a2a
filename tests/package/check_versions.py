"""Holds every version of the product equal to the build's (project() in CMakeLists.txt): what the
plug-in's RegisterUserPlugin reports through the installed vxhost, with the vendor; what the plug-in
writes into the metadata file of a drive; the Debian package's Version field; the log tool's
__version__ in tools/velomark_log/__init__.py; and what the installed velomark-log --version prints.
Prints one line per source and exits 1 when any differs or cannot be read."""
import argparse
import ast
import json
import pathlib
import re
import subprocess
import sys
import tempfile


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


def metadata_plugins(tree):
    """The plugin objects of the metadata files the demo drive leaves, run by the installed vxhost."""
    with tempfile.TemporaryDirectory() as folder:
        scenario = tree / "share/velomark/examples/demo/demo_drive.json"
        run(str(tree / "bin/vxhost"), "run", str(scenario), "--data-folder", folder)
        files = sorted(pathlib.Path(folder, "Log").glob("*.json"))
        if not files:
            raise LookupError(f"the demo drive wrote no metadata file into {folder}/Log")
        return [json.loads(f.read_text(encoding="utf-8"))["plugin"] for f in files]


def one(plugins, key):
    values = sorted({plugin[key] for plugin in plugins})
    if len(values) != 1:
        raise LookupError(f"the metadata files give the {key}s {values}")
    return values[0]


def compare(expected, sources):
    """Prints each source's value beside the expected one; True when one differs or cannot be read."""
    failed = False
    for name, read in sources.items():
        try:
            value = read()
        except (LookupError, KeyError, OSError, SyntaxError, ValueError) as error:
            print(f"{name:34} cannot be read: {error}")
            failed = True
            continue
        # A program may print its name before the version ("velomark-log 14.1.0").
        same = value == expected or value.split()[-1:] == [expected]
        print(f"{name:34} {value}{'' if same else '   <- differs'}")
        failed |= not same
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--version", required=True, help="the build's version")
    parser.add_argument("--vendor", required=True, help="the build's vendor")
    parser.add_argument("--deb", required=True, help="the Debian package")
    parser.add_argument("--tree", required=True, help="the unpacked package's usr folder")
    parser.add_argument("--tool-source", required=True, help="the log tool's __init__.py in the source tree")
    args = parser.parse_args()

    tree = pathlib.Path(args.tree)
    vxhost = str(tree / "bin/vxhost")
    print(f"{'version of the build':34} {args.version}")
    versions_differ = compare(args.version, {
        "RegisterUserPlugin (vxhost info)": lambda: field(run(vxhost, "info"), "Version"),
        "metadata file (plugin.version)": lambda: one(metadata_plugins(tree), "version"),
        "Debian package": lambda: run("dpkg-deb", "--field", args.deb, "Version").strip(),
        "velomark_log.__version__": lambda: module_version(args.tool_source),
        "velomark-log --version": lambda: run(str(tree / "bin/velomark-log"), "--version").strip(),
    })
    print(f"{'vendor of the build':34} {args.vendor}")
    vendors_differ = compare(args.vendor, {
        "RegisterUserPlugin (vxhost info)": lambda: field(run(vxhost, "info"), "Vendor"),
        "metadata file (plugin.vendor)": lambda: one(metadata_plugins(tree), "vendor"),
    })
    return 1 if versions_differ or vendors_differ else 0


if __name__ == "__main__":
    sys.exit(main())
