#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes "Countries.txt" (one country a line: the two-letter code, a comma, the name; CR LF)
from the ISO 3166-1 list of Debian's iso-codes package.

The reader splits each line at commas and keeps only the first two parts, so a name must not
hold a comma: "Korea, Republic of" would come out as "Korea". Such names are replaced by the
common or official name, or turned round ("Micronesia, Federated States of" becomes
"Federated States of Micronesia").

usage: make-countries.py [ISO_3166-1_JSON] OUTPUT
"""
import json
import os
import sys

DEFAULT_SOURCE = "/usr/share/iso-codes/json/iso_3166-1.json"


def display_name(entry):
    """A comma-free name for one entry of the list."""
    common = entry.get("common_name", "")
    if common and "," not in common:
        return common
    name = entry["name"]
    if "," not in name:
        return name
    head, _, tail = name.partition(",")
    tail = tail.strip()
    if tail.endswith(" of") or tail.endswith(" of the"):
        return f"{tail} {head.strip()}"
    official = entry.get("official_name", "")
    if official and "," not in official:
        return official[0].upper() + official[1:]
    return " ".join(part.strip() for part in name.split(","))


def lines(source):
    with open(source, encoding="utf-8") as f:
        entries = json.load(f)["3166-1"]
    rows = sorted((e["alpha_2"].upper(), display_name(e)) for e in entries)
    return [f"{code},{name}\r\n" for code, name in rows]


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    source = argv[1] if len(argv) == 3 else DEFAULT_SOURCE
    output = argv[-1]
    text = "".join(lines(source))
    # Written beside the target and renamed over it, so a reader never sees half a list.
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(temporary, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
