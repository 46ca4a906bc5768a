"""check-include-roots.py SOURCE WORK GENERATOR TOOLCHAIN [THREAD_MODEL]

Configures the source tree afresh into WORK as a new clone would be (the build's own generator,
toolchain file and thread model), then checks what korvane_include_folders made of it:
- no symbolic link anywhere in the new build tree (native Windows makes them only with a privilege);
- the layering: with the real compile command of a file of each layer, from the new tree's
  compile_commands.json, a probe that includes a header of a higher layer does not compile, and one that
  includes a header of a layer it may use does.
Prints one line per check and exits 1 when one fails.
"""

import json
import os
import pathlib
import shlex
import subprocess
import sys

# A file of the layer, a header it may not reach, one it may: the folder table of docs/architecture.md.
LAYERS = [
    ("runtime/memory/MemoryManager.cpp", "libcall/LibraryContract.h", "runtime/win32/HandleOwner.h"),
    ("runtime/memory/MemoryManager.cpp", "inspect/ProcessStart.h", "runtime/errors/Errors.h"),
    ("inspect/ProcessStart.cpp", "libcall/LibraryText.h", "runtime/win32/HandleOwner.h"),
    ("libcall/LibraryText.cpp", "classlib/TForm.h", "korvane_plugin.h"),
    ("classlib/TForm.cpp", "ui/frmMain.h", "runtime/errors/Errors.h"),
    ("classlib/TForm.cpp", "libcall/LibraryText.h", "classlib/TEdit.h"),
    ("ui/frmMain.cpp", "app/LibrarySearch.h", "libcall/LibraryText.h"),
]


def configure(source, work, generator, toolchain, model):
    command = ["cmake", "-S", source, "-B", str(work), "-G", generator, f"-DCMAKE_TOOLCHAIN_FILE={toolchain}",
               f"-DKORVANE_THREAD_MODEL={model}", "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
    if done.returncode != 0:
        print(done.stdout)
        sys.exit(f"FAIL configuring {source} afresh into {work}")


def symbolic_links(work):
    return [os.path.join(folder, name) for folder, folders, files in os.walk(work)
            for name in folders + files if os.path.islink(os.path.join(folder, name))]


def probe_command(entry, probe):
    """The entry's compile command, checking only the syntax of PROBE instead of compiling its file."""
    words = shlex.split(entry["command"], posix=os.name != "nt")
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-c"):
            skip = True
        elif word != entry["file"]:
            kept.append(word)
    return kept + ["-fsyntax-only", str(probe)]


def compiles(entry, work, header):
    probe = work / "layering-probe.cpp"
    probe.write_text(f'#include "{header}"\n')
    done = subprocess.run(probe_command(entry, probe), cwd=entry["directory"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, check=False)
    return done.returncode == 0, done.stdout


def main(source, work, generator, toolchain, model=""):
    work = pathlib.Path(work)
    configure(source, work, generator, toolchain, model)
    failures = 0
    links = symbolic_links(work)
    if links:
        failures += 1
        print(f"FAIL configure left {len(links)} symbolic links in the new build tree, e.g. {links[0]}")
    else:
        print("ok   configure left no symbolic link in the new build tree")

    entries = {pathlib.Path(entry["file"]).resolve(): entry
               for entry in json.loads((work / "compile_commands.json").read_text())}
    for file, forbidden, allowed in LAYERS:
        entry = entries.get(pathlib.Path(source, file).resolve())
        if entry is None:
            failures += 1
            print(f"FAIL {file} is not in compile_commands.json")
            continue
        reached, output = compiles(entry, work, forbidden)
        if reached or forbidden not in output:
            failures += 1
            print(f"FAIL {file}'s command reaches {forbidden}, a higher layer:\n{output}")
        else:
            print(f"ok   {file}'s command cannot include {forbidden}")
        reached, output = compiles(entry, work, allowed)
        if not reached:
            failures += 1
            print(f"FAIL {file}'s command cannot include {allowed}, which it may use:\n{output}")
        else:
            print(f"ok   {file}'s command includes {allowed}")
    print(f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
