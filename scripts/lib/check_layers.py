#!/usr/bin/env python3
"""Fails on an #include that points up the layers of docs/architecture.md,
or across them where its arrows do not allow it.

Every quoted include of a file under src/ names its folder ("search/...",
"common/..."); an include without a folder is one of the including file's
own folder. Each folder may include its own files and those of the folders
its row below lists, and no other."""
import pathlib
import re
import sys

# The arrows of docs/architecture.md: what each folder of src/ may use.
ENGINE = ["runs", "results", "search", "starmap", "chance", "pattern", "common"]
ALLOWED = {
    "common": [],
    "pattern": ["common"],
    "chance": ["pattern", "common"],
    "widgets": ["common"],
    "starmap": ["common"],
    "search": ["starmap", "chance", "pattern", "common"],
    "results": ["search", "starmap", "chance", "pattern", "common"],
    "runs": ["results", "search", "starmap", "chance", "pattern", "common"],
    "views": ["results", "search", "starmap", "chance", "pattern", "common"],
    "cli": ["views"] + ENGINE,
    "gui": ["views", "widgets"] + ENGINE,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path, src):
    return path.relative_to(src).parts[0]


def main():
    root = pathlib.Path(__file__).resolve().parents[2]
    src = root / "src"
    folders = {p.name for p in src.iterdir() if p.is_dir()}
    failures = []
    unknown = sorted(folders - ALLOWED.keys())
    for name in unknown:
        failures.append(f"src/{name}/: a folder the layers do not place (add it to docs/architecture.md and here)")
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        own = folder_of(path, src)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            first = included.split("/")[0]
            if "/" not in included or first not in folders:
                continue  # the folder's own file, or a generated or third-party one
            if first != own and first not in ALLOWED.get(own, []):
                failures.append(f"{path.relative_to(root)}:{number}: {own}/ may not include {included}")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"check_layers: {len(failures)} include(s) against the layers", file=sys.stderr)
        return 1
    print("check_layers: every include follows the layers", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
