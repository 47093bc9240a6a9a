#!/usr/bin/env python3
"""Writes encoding/tables.h and encoding/tables.cpp from the index files and
the label list in encoding/whatwg/. The build never runs this: the written
files are checked in, and a changed index shows as a change to them.

    python3 encoding/generate_tables.py [OUTPUT_FOLDER]

(the folder defaults to encoding/ itself; tests/check_tables.sh writes
elsewhere and compares).

Every table is an array of numbers (code points by pointer), and the labels
are one string with offsets into it, so the program holds no pointer that the
loader would have to relocate at start-up.
"""

import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "whatwg")

# The names in the code, in the order of the enum; single-byte ones first and
# together, so that their tables are one array.
NAMES = [
    ("UTF-8", "utf8"),
    ("IBM866", "ibm866"),
    ("ISO-8859-2", "iso8859_2"),
    ("ISO-8859-3", "iso8859_3"),
    ("ISO-8859-4", "iso8859_4"),
    ("ISO-8859-5", "iso8859_5"),
    ("ISO-8859-6", "iso8859_6"),
    ("ISO-8859-7", "iso8859_7"),
    ("ISO-8859-8", "iso8859_8"),
    ("ISO-8859-8-I", "iso8859_8i"),
    ("ISO-8859-10", "iso8859_10"),
    ("ISO-8859-13", "iso8859_13"),
    ("ISO-8859-14", "iso8859_14"),
    ("ISO-8859-15", "iso8859_15"),
    ("ISO-8859-16", "iso8859_16"),
    ("KOI8-R", "koi8R"),
    ("KOI8-U", "koi8U"),
    ("macintosh", "macintosh"),
    ("windows-874", "windows874"),
    ("windows-1250", "windows1250"),
    ("windows-1251", "windows1251"),
    ("windows-1252", "windows1252"),
    ("windows-1253", "windows1253"),
    ("windows-1254", "windows1254"),
    ("windows-1255", "windows1255"),
    ("windows-1256", "windows1256"),
    ("windows-1257", "windows1257"),
    ("windows-1258", "windows1258"),
    ("x-mac-cyrillic", "xMacCyrillic"),
    ("GBK", "gbk"),
    ("gb18030", "gb18030"),
    ("Big5", "big5"),
    ("EUC-JP", "eucJp"),
    ("ISO-2022-JP", "iso2022Jp"),
    ("Shift_JIS", "shiftJis"),
    ("EUC-KR", "eucKr"),
    ("replacement", "replacement"),
    ("UTF-16BE", "utf16Be"),
    ("UTF-16LE", "utf16Le"),
    ("x-user-defined", "xUserDefined"),
]
SINGLE_BYTE = [code for name, code in NAMES[1:29]]

# Multi-byte indexes: file name, array name, size (last pointer + 1).
MULTI_BYTE = [
    ("jis0208", "JIS0208"),
    ("jis0212", "JIS0212"),
    ("euc-kr", "EUC_KR"),
    ("gb18030", "GB18030"),
    ("big5", "BIG5"),
    ("iso-2022-jp-katakana", "ISO_2022_JP_KATAKANA"),
]


def read_index(name):
    entries = {}
    with open(os.path.join(SOURCE, "index-%s.txt" % name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            pointer, code = line.split()[:2]
            entries[int(pointer)] = int(code, 16)
    return entries


def numbers(values, per_line=12, width=6):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join("0x%0*X," % (width - 2, v) for v in values[i:i + per_line]))
    return "\n".join(lines)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    with open(os.path.join(SOURCE, "encodings.json"), encoding="utf-8") as f:
        groups = json.load(f)
    by_name = {name: code for name, code in NAMES}
    labels = []
    seen_names = set()
    for group in groups:
        for encoding in group["encodings"]:
            code = by_name[encoding["name"]]  # a new encoding needs a name above
            seen_names.add(encoding["name"])
            for label in encoding["labels"]:
                assert label == label.lower() and label.isascii(), label
                labels.append((label, code))
    assert seen_names == set(by_name), set(by_name) ^ seen_names
    labels.sort()
    assert len({l for l, _ in labels}) == len(labels)
    order = {code: i for i, (_, code) in enumerate(NAMES)}

    header = []
    header.append("// Written by encoding/generate_tables.py from encoding/whatwg/; do not edit.")
    header.append("#pragma once")
    header.append("")
    header.append("#include <cstddef>")
    header.append("#include <cstdint>")
    header.append("")
    header.append("// Every encoding of the standard the tables come from.")
    header.append("enum class Encoding : std::uint8_t {")
    width = max(len(code) for _, code in NAMES) + 1
    for name, code in NAMES:
        header.append("  %s  // %s" % ((code + ",").ljust(width), name))
    header.append("};")
    header.append("")
    header.append("constexpr std::size_t ENCODING_COUNT = %d;" % len(NAMES))
    header.append("constexpr Encoding FIRST_SINGLE_BYTE = Encoding::%s;" % SINGLE_BYTE[0])
    header.append("constexpr Encoding LAST_SINGLE_BYTE = Encoding::%s;" % SINGLE_BYTE[-1])
    header.append("")
    header.append("// The code points of bytes 0x80-0xFF, by single-byte encoding from")
    header.append("// FIRST_SINGLE_BYTE; 0 where a byte has none.")
    header.append("extern const std::uint16_t SINGLE_BYTE_INDEX[%d][128];" % len(SINGLE_BYTE))
    header.append("")
    header.append("// The multi-byte indexes, code points by pointer; 0 where a pointer has")
    header.append("// none. Big5's code points beyond U+FFFF are in plane 2: BIG5_PLANE_2")
    header.append("// holds one bit per pointer, set for those.")
    cpp_tables = []
    for file_name, array in MULTI_BYTE:
        entries = read_index(file_name)
        size = max(entries) + 1
        values = [entries.get(p, 0) for p in range(size)]
        assert 0 not in entries.values()
        if array == "BIG5":
            plane2 = [0] * ((size + 7) // 8)
            for p, v in entries.items():
                if v > 0xFFFF:
                    assert v >> 16 == 2, hex(v)
                    plane2[p // 8] |= 1 << (p % 8)
            values = [v & 0xFFFF for v in values]
            header.append("extern const std::uint8_t BIG5_PLANE_2[%d];" % len(plane2))
            cpp_tables.append("const std::uint8_t BIG5_PLANE_2[%d] = {\n%s\n};\n" %
                              (len(plane2), numbers(plane2, 16, 4)))
        assert max(values) <= 0xFFFF
        header.append("constexpr std::size_t %s_SIZE = %d;" % (array, size))
        header.append("extern const std::uint16_t %s[%s_SIZE];" % (array, array))
        cpp_tables.append("const std::uint16_t %s[%s_SIZE] = {\n%s\n};\n" %
                          (array, array, numbers(values)))
    ranges = sorted(read_index("gb18030-ranges").items())
    header.append("")
    header.append("// gb18030's four-byte ranges: the first pointer of each range and its")
    header.append("// code point, in order.")
    header.append("constexpr std::size_t GB18030_RANGES_SIZE = %d;" % len(ranges))
    header.append("extern const std::uint32_t GB18030_RANGE_POINTERS[GB18030_RANGES_SIZE];")
    header.append("extern const std::uint32_t GB18030_RANGE_CODE_POINTS[GB18030_RANGES_SIZE];")
    cpp_tables.append("const std::uint32_t GB18030_RANGE_POINTERS[GB18030_RANGES_SIZE] = {\n%s\n};\n" %
                      numbers([p for p, _ in ranges], 8, 8))
    cpp_tables.append(
        "const std::uint32_t GB18030_RANGE_CODE_POINTS[GB18030_RANGES_SIZE] = {\n%s\n};\n" %
        numbers([c for _, c in ranges], 8, 8))

    text = "".join(label for label, _ in labels)
    header.append("")
    header.append("// The labels, in byte order, as one text: each names its encoding by")
    header.append("// its offset into LABEL_TEXT and its length.")
    header.append("struct EncodingLabel {")
    header.append("  std::uint16_t offset;")
    header.append("  std::uint8_t length;")
    header.append("  Encoding encoding;")
    header.append("};")
    header.append("constexpr std::size_t LABEL_COUNT = %d;" % len(labels))
    header.append("extern const char LABEL_TEXT[%d];" % (len(text) + 1))
    header.append("extern const EncodingLabel LABELS[LABEL_COUNT];")
    header.append("")
    header.append("// Each encoding's name, as the standard writes it, by the same offsets.")
    header.append("extern const EncodingLabel ENCODING_NAMES[ENCODING_COUNT];")

    label_lines = []
    offset = 0
    for label, code in labels:
        label_lines.append("    {%d, %d, Encoding::%s},  // %s" % (offset, len(label), code, label))
        offset += len(label)
    name_text = "".join(name for name, _ in NAMES)
    name_lines = []
    offset = len(text)
    for name, code in NAMES:
        name_lines.append("    {%d, %d, Encoding::%s}," % (offset, len(name), code))
        offset += len(name)
    all_text = text + name_text
    assert len(all_text) < 65536
    header[header.index("extern const char LABEL_TEXT[%d];" % (len(text) + 1))] = (
        "extern const char LABEL_TEXT[%d];" % (len(all_text) + 1))
    text_lines = []
    for i in range(0, len(all_text), 80):
        text_lines.append('    "%s"' % all_text[i:i + 80])

    single = []
    for code in SINGLE_BYTE:
        name = [n for n, c in NAMES if c == code][0]
        file_name = "iso-8859-8" if name == "ISO-8859-8-I" else name.lower()
        entries = read_index(file_name)
        values = [entries.get(p, 0) for p in range(128)]
        single.append("    // %s\n    {\n%s\n    }," % (name, numbers(values, 12, 6)))

    cpp = []
    cpp.append("// Written by encoding/generate_tables.py from encoding/whatwg/; do not edit.")
    cpp.append("// The index files are the WHATWG Encoding Standard's (encoding/whatwg/SOURCES,")
    cpp.append("// encoding/whatwg/LICENSE: BSD 3-Clause in source code).")
    cpp.append("// clang-format off")
    cpp.append('#include "encoding/tables.h"')
    cpp.append("")
    cpp.append("const std::uint16_t SINGLE_BYTE_INDEX[%d][128] = {\n%s\n};\n" %
               (len(SINGLE_BYTE), "\n".join(single)))
    cpp.extend(cpp_tables)
    cpp.append("const char LABEL_TEXT[%d] =\n%s;\n" % (len(all_text) + 1, "\n".join(text_lines)))
    cpp.append("const EncodingLabel LABELS[LABEL_COUNT] = {\n%s\n};\n" % "\n".join(label_lines))
    cpp.append("const EncodingLabel ENCODING_NAMES[ENCODING_COUNT] = {\n%s\n};" %
               "\n".join(name_lines))
    cpp.append("// clang-format on")

    with open(os.path.join(out, "tables.h"), "w", encoding="utf-8") as f:
        f.write("\n".join(header) + "\n")
    with open(os.path.join(out, "tables.cpp"), "w", encoding="utf-8") as f:
        f.write("\n".join(cpp) + "\n")


if __name__ == "__main__":
    sys.exit(main())
