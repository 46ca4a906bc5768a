#!/usr/bin/env python3
"""make-malformed.py SAMPLE_DLL OUT_FOLDER

Writes the malformed libraries that checker.malformed feeds to KorvaneCheck, each made from the
sample library by changing its headers, its import directory or its export directory, so that each
shows one way a file can lie to the checker. New tables go into a section appended to the image;
the sample's own imports are kept first, so that a file still loads wherever the loader lets it.
"""

import os
import shutil
import struct
import sys

SECTION_ALIGNMENT_FALLBACK = 0x1000
IMAGE_SCN_CNT_INITIALIZED_DATA = 0x00000040
IMAGE_SCN_MEM_READ = 0x40000000
IMAGE_SCN_MEM_WRITE = 0x80000000
EXPORT_DIRECTORY = 0
IMPORT_DIRECTORY = 1


def align(value, to):
    return (value + to - 1) // to * to


class Image:
    """A PE32+ file in memory, with just enough of its layout to change it."""

    def __init__(self, data):
        self.data = bytearray(data)
        self.nt = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[self.nt:self.nt + 4] != b"PE\0\0":
            raise SystemExit("not a PE file")
        self.file_header = self.nt + 4
        self.optional = self.file_header + 20
        (self.section_count,) = struct.unpack_from("<H", self.data, self.file_header + 2)
        (optional_size,) = struct.unpack_from("<H", self.data, self.file_header + 16)
        self.section_table = self.optional + optional_size
        self.section_alignment, self.file_alignment = struct.unpack_from("<II", self.data, self.optional + 32)
        self.directories = self.optional + 112

    def sections(self):
        for i in range(self.section_count):
            at = self.section_table + 40 * i
            virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", self.data, at + 8)
            yield virtual_address, max(virtual_size, raw_size), raw_pointer, raw_size

    def offset(self, rva):
        for virtual_address, extent, raw_pointer, raw_size in self.sections():
            if virtual_address <= rva < virtual_address + extent and rva - virtual_address < raw_size:
                return raw_pointer + rva - virtual_address
        raise SystemExit("RVA %#x is not in the file" % rva)

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def put_u32(self, rva, value):
        struct.pack_into("<I", self.data, self.offset(rva), value)

    def text(self, rva):
        start = self.offset(rva)
        return bytes(self.data[start:self.data.index(b"\0", start)])

    def directory(self, index):
        return struct.unpack_from("<II", self.data, self.directories + 8 * index)

    def set_directory(self, index, rva, size):
        struct.pack_into("<II", self.data, self.directories + 8 * index, rva, size)

    def next_rva(self):
        return max(align(va + extent, self.section_alignment) for va, extent, _, _ in self.sections())

    def grow_headers(self, size_of_headers):
        """Makes room for one more section header when the table fills the headers (as lld leaves them):
        the headers grow by one file alignment, and every section's bytes move back by as much."""
        grown = size_of_headers + self.file_alignment
        if grown > min(va for va, _, _, _ in self.sections()):
            raise SystemExit("no room for one more section header")
        self.data[size_of_headers:size_of_headers] = b"\0" * self.file_alignment
        struct.pack_into("<I", self.data, self.optional + 60, grown)
        for i in range(self.section_count):
            at = self.section_table + 40 * i + 20
            (raw_pointer,) = struct.unpack_from("<I", self.data, at)
            if raw_pointer >= size_of_headers:
                struct.pack_into("<I", self.data, at, raw_pointer + self.file_alignment)
        (symbols,) = struct.unpack_from("<I", self.data, self.file_header + 8)
        if symbols >= size_of_headers:
            struct.pack_into("<I", self.data, self.file_header + 8, symbols + self.file_alignment)
        return grown

    def add_section(self, name, payload, virtual_size=None):
        """Appends a readable, writable data section holding `payload` at next_rva()."""
        header = self.section_table + 40 * self.section_count
        (size_of_headers,) = struct.unpack_from("<I", self.data, self.optional + 60)
        if header + 40 > size_of_headers:
            size_of_headers = self.grow_headers(size_of_headers)
        rva = self.next_rva()
        virtual_size = virtual_size or len(payload)
        raw_pointer = align(len(self.data), self.file_alignment)
        raw_size = align(len(payload), self.file_alignment)
        self.data.extend(b"\0" * (raw_pointer - len(self.data)))
        self.data.extend(payload.ljust(raw_size, b"\0"))
        characteristics = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE
        struct.pack_into("<8sIIIIIIHHI", self.data, header, name, virtual_size, rva, raw_size, raw_pointer,
                         0, 0, 0, 0, characteristics)
        self.section_count += 1
        struct.pack_into("<H", self.data, self.file_header + 2, self.section_count)
        struct.pack_into("<I", self.data, self.optional + 56, align(rva + virtual_size, self.section_alignment))
        return rva

    def import_descriptors(self):
        """The sample's import descriptors (20 bytes each), up to the one with no name."""
        rva, _ = self.directory(IMPORT_DIRECTORY)
        found = []
        while True:
            descriptor = bytes(self.data[self.offset(rva):self.offset(rva) + 20])
            if struct.unpack_from("<I", descriptor, 12)[0] == 0:
                return found
            found.append(descriptor)
            rva += 20

    def export(self, name):
        """The RVA of the code that the export `name` names."""
        rva, _ = self.directory(EXPORT_DIRECTORY)
        count, functions, names, ordinals = struct.unpack_from("<IIII", self.data, self.offset(rva) + 24)
        for i in range(count):
            if self.text(self.u32(names + 4 * i)) == name:
                ordinal = struct.unpack_from("<H", self.data, self.offset(ordinals + 2 * i))[0]
                return self.u32(functions + 4 * ordinal)
        raise SystemExit("no export %r" % name)


class Blob:
    """The bytes of a new section, each piece placed at a known RVA."""

    def __init__(self, rva):
        self.rva = rva
        self.data = bytearray()

    def put(self, piece, alignment=8):
        self.data.extend(b"\0" * (align(len(self.data), alignment) - len(self.data)))
        at = self.rva + len(self.data)
        self.data.extend(piece)
        return at

    def here(self):
        return self.rva + len(self.data)


def lookup_list(blob, functions):
    """An import lookup list naming `functions` (empty: only its closing zero), and its RVA."""
    entries = [blob.put(struct.pack("<H", 0) + name + b"\0", 2) for name in functions]
    return blob.put(b"".join(struct.pack("<Q", entry) for entry in entries) + struct.pack("<Q", 0))


def with_imports(sample, extra):
    """The sample with its import directory moved to a new section and `extra` descriptors after its
    own: each (dll name bytes, functions imported, whether FirstThunk is given)."""
    image = Image(sample)
    blob = Blob(image.next_rva())
    descriptors = image.import_descriptors()
    for dll, functions, has_first_thunk in extra:
        name = blob.put(dll + b"\0", 2)
        lookup = lookup_list(blob, functions)
        first_thunk = lookup_list(blob, functions) if has_first_thunk else 0
        descriptors.append(struct.pack("<IIIII", lookup, 0, 0, name, first_thunk))
    table = b"".join(descriptors) + b"\0" * 20
    directory = blob.put(table, 4)
    image.add_section(b".imports", bytes(blob.data))
    image.set_directory(IMPORT_DIRECTORY, directory, len(table))
    return image


def with_exports(sample, build):
    """The sample with a new export directory, written by `build(image, blob)`, which returns the
    directory's RVA and size."""
    image = Image(sample)
    blob = Blob(image.next_rva())
    directory, size = build(image, blob)
    image.add_section(b".exports", bytes(blob.data), align(len(blob.data), image.section_alignment))
    image.set_directory(EXPORT_DIRECTORY, directory, size)
    return image


def export_header(blob):
    """Room for an export directory's fixed part; finish_exports() fills it in."""
    return blob.put(b"\0" * 40, 4)


def finish_exports(blob, directory, functions, names):
    """Writes the tables of the export directory at `directory`: `functions` (RVAs) and `names` (each a
    name RVA and an index into `functions`); returns the directory's RVA and the size it spans so far."""
    name_rvas = blob.put(b"".join(struct.pack("<I", rva) for rva, _ in names), 4)
    ordinals = blob.put(b"".join(struct.pack("<H", index) for _, index in names), 2)
    function_rvas = blob.put(b"".join(struct.pack("<I", rva) for rva in functions), 4)
    header = struct.pack("<IIHHIIIIIII", 0, 0, 0, 0, 0, 1, len(functions), len(names), function_rvas, name_rvas,
                         ordinals)
    blob.data[directory - blob.rva:directory - blob.rva + 40] = header
    return directory, blob.here() - directory


def export_count_lies(sample):
    """NumberOfNames far beyond the name table: GetProcAddress itself faults on it."""
    image = Image(sample)
    rva, _ = image.directory(EXPORT_DIRECTORY)
    image.put_u32(rva + 24, 0x7FFFFFFF)
    return image


def export_names_outside(sample):
    """Four names: two that GetProcAddress's binary search reads ("a", then "A") and passes over,
    one whose RVA lies far outside the image, and one with no NUL before the image ends."""
    def build(image, blob):
        code = image.export(b"GetMyText")
        directory = export_header(blob)
        upper = blob.put(b"A\0", 1)
        lower = blob.put(b"a\0", 1)
        # The last name: the end of the section, which is the image's end, with no NUL in it.
        unterminated = align(blob.here() + 64, image.section_alignment) - 16
        exports = finish_exports(blob, directory, [code], [(upper, 0), (lower, 0), (0xFFFFFFF0, 0),
                                                           (unterminated, 0)])
        blob.data.extend(b"G" * (unterminated + 16 - blob.here()))
        return exports

    return with_exports(sample, build)


def export_forwarded(sample):
    """GetMyText forwarded to a DLL that does not exist: its RVA lies inside the export directory and
    names "nosuch_forward.GetMyText"."""
    def build(image, blob):
        directory = export_header(blob)
        name = blob.put(b"GetMyText\0", 1)
        target = blob.put(b"nosuch_forward.GetMyText\0", 1)
        return finish_exports(blob, directory, [target], [(name, 0)])

    return with_exports(sample, build)


NEAR_MISSES = 30


def export_near_misses(sample):
    """No GetMyText, but NEAR_MISSES names that contain it, one with CR LF and an escape in it."""
    def build(image, blob):
        code = image.export(b"GetMyText")
        names = [b"GetMyText\r\n\x1b[2JSummary: FAKE"] + [b"GetMyText_%02d" % i for i in range(NEAR_MISSES - 1)]
        directory = export_header(blob)
        return finish_exports(blob, directory, [code], [(blob.put(n + b"\0", 1), 0) for n in sorted(names)])

    return with_exports(sample, build)


SELF_SPELLINGS = 3000
LARGE_FILE_BYTES = 256 * 1024 * 1024


def imports_itself(sample, own_name):
    """GetMyText imported from the library itself under SELF_SPELLINGS spellings of its own name
    ("0\\..\\imports_itself.dll", ...), in a file of 256 MiB."""
    spellings = [(b"%d\\..\\%s" % (i, own_name), [b"GetMyText"], True) for i in range(SELF_SPELLINGS)]
    return with_imports(sample, spellings)


def write(folder, name, image, size=None):
    path = os.path.join(folder, name)
    with open(path, "wb") as file:
        file.write(image.data)
        if size:
            # Sparse: the length is what counts, not the bytes the loader never maps.
            file.truncate(size)


def main():
    sample_path, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    with open(sample_path, "rb") as file:
        sample = file.read()
    fake_line = b"\r\nSummary: FAKE keeps Korvane's contract.\r\n\x1b[2J"
    missing_used = (b"nosuch_after.dll", [b"Anything"], True)
    files = {
        "export_count_lies.dll": export_count_lies(sample),
        "export_names_outside.dll": export_names_outside(sample),
        "export_forwarded.dll": export_forwarded(sample),
        "export_near_misses.dll": export_near_misses(sample),
        "import_name_escapes.dll": with_imports(sample, [(b"odd" + fake_line + b".dll", [], True)]),
        "import_absolute.dll": with_imports(sample, [(b"C:\\windows\\system32\\kernel32.dll", [b"GetLastError"],
                                                      True)]),
        "import_list_ends.dll": with_imports(sample, [(b"nosuch_first.dll", [b"Anything"], False), missing_used]),
        "import_unused_missing.dll": with_imports(sample, [(b"nosuch_unused.dll", [], True)]),
        "import_latin1.dll": with_imports(sample, [(b"caf\xe9.dll", [b"GetMyText"], True)]),
    }
    for name, image in files.items():
        write(folder, name, image)
    # A name that leads out of the library's folder, to a file that is there (but is no library; the
    # loader, which adds ".dll" to a name without an extension, looks for passwd.dll and fails).
    os.makedirs(os.path.join(folder, "deep", "a", "b"), exist_ok=True)
    os.makedirs(os.path.join(folder, "etc"), exist_ok=True)
    with open(os.path.join(folder, "etc", "passwd"), "w") as decoy:
        decoy.write("root:x:0:0:root:/root:/bin/sh\n")
    write(os.path.join(folder, "deep", "a", "b"), "import_path_escapes.dll",
          with_imports(sample, [(b"..\\..\\..\\etc\\passwd", [b"Anything"], True)]))
    write(folder, "imports_itself.dll", imports_itself(sample, b"imports_itself.dll"), LARGE_FILE_BYTES)
    # What import_latin1.dll names: the byte E9 widened to U+00E9, as the loader reads it.
    shutil.copyfile(sample_path, os.path.join(folder, "caf\u00e9.dll"))


if __name__ == "__main__":
    main()
