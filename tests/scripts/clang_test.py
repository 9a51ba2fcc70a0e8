#!/usr/bin/env python3
"""Every source under src/ compiles with clang as well as with GCC: each is
checked with clang++ -fsyntax-only under the flags the build gives it.
Arguments: the build's compile_commands.json, the source folder's src/."""

import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys


def clang():
    for name in ('clang++', 'clang++-14'):
        found = shutil.which(name)
        if found:
            return found
    return None


def syntax_only(entry, compiler):
    args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    out = [compiler]
    skip = 0
    for a in args[1:]:
        if skip:
            skip -= 1
            continue
        if a in ('-o', '-MT', '-MF'):
            skip = 1
            continue
        if a in ('-MD', '-c'):
            continue
        out.append(a)
    out.append('-fsyntax-only')
    done = subprocess.run(out, cwd=entry['directory'], capture_output=True, text=True)
    return entry['file'], done.returncode, done.stderr


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    compiler = clang()
    if not compiler:
        print('FAILED: clang++ is missing: run scripts/setup.sh', file=sys.stderr)
        return 1
    src = os.path.realpath(argv[2]) + os.sep
    with open(argv[1], encoding='utf-8') as f:
        entries = [e for e in json.load(f) if os.path.realpath(e['file']).startswith(src)]
    if not entries:
        print('FAILED: no source of src/ among the compile commands', file=sys.stderr)
        return 1
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for file, code, errors in pool.map(lambda e: syntax_only(e, compiler), entries):
            if code != 0 or 'warning:' in errors:
                failed.append(file)
                print(errors, file=sys.stderr)
    print(f'{len(entries) - len(failed)} of {len(entries)} sources compile with {os.path.basename(compiler)}')
    if failed:
        print('FAILED: ' + ' '.join(sorted(failed)), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
