#!/usr/bin/env python3
"""Writes a small Jet 3 (or Jet 4) database (.mdb) holding the tables of an SQLite source.

Usage: make_jet3.py [--jet4] [--code-page N] [--deleted TABLE.COLUMN]... [--added TABLE.COLUMN]...
                   [--deleted-row TABLE.N]... [--moved-row TABLE.N]... [--padded-row TABLE.N:K]...
                   [--fixed-text TABLE.COLUMN[:SIZE]]... SOURCE OUT.mdb

SOURCE is an SQLite database file, or an SQL script (*.sql) that is run into
an in-memory database first. Every table of the source is written with its
rows in rowid order. Column types follow the declared SQLite type:

    DATE, DATETIME, TIMESTAMP    -> Date/Time (a text that is no date is Null)
    BIGINT, LONG                 -> Long Integer
    other *INT*, NUMERIC, BIT    -> Integer (16 bits)
    REAL, DOUBLE, FLOAT          -> Double
    anything else                -> Text (255), encoded in Windows-1251

The file is what a reader needs and no more: the database page with code
page 1251, the catalogue table MSysObjects (Id, Type, Flags, Name, LvProp)
on page 2, and per table a definition page, its data pages and a page usage
map of type 0. No indexes, no properties. A row longer than 256 bytes gets
its table of jumps, as the engine writes it.

--jet4 writes a Jet 4 file instead: pages of 4096 bytes, text in UCS-2
(uncompressed), a Text column's size counted in bytes (510 for 255
letters), rows with two-byte counts and offsets and no table of jumps, the
larger table definition with names of two-byte length. Every other option
works as in Jet 3.

--code-page N writes N as the header's code page (the text stays
Windows-1251), as a Jet file made under another sort order names it; in
Jet 4, whose text is UCS-2, it changes nothing that is read.
--deleted TABLE.COLUMN writes the table as the engine leaves it when that
column was deleted after its rows were written: the rows keep the column's
slot and value, the other columns keep their numbers, variable indexes and
fixed offsets, and the definition counts the row's columns apart from the
current ones.
--added TABLE.COLUMN writes the table as the engine leaves it when that
column, one of its last ones, was added after its rows were written: the
rows hold fewer columns than the definition, and the column reads as Null.
--deleted-row TABLE.N writes the table's N-th row (from 1, in rowid order)
as the engine leaves a deleted row: its slot flagged deleted, its bytes
given back to the page.
--moved-row TABLE.N writes the N-th row as the engine leaves a row that
outgrew its place: the row, flagged so that a scan passes it by, after the
table's other rows, and in its own slot a pointer to it (its row number and
page), flagged as such.
--padded-row TABLE.N:K writes the N-th row as the engine leaves a row it
rewrote in place with shorter values: it keeps its old length, K zero bytes
between its last value and its end of the data, which still says where the
values end.
--fixed-text TABLE.COLUMN[:SIZE] writes that text column as a column
declared of fixed width: flagged fixed, SIZE letters (255 unless given) at
its place among the fixed columns of every row, padded with spaces as the
engine pads them; a Null leaves its bytes zero.
"""

import datetime
import sqlite3
import struct
import sys

PAGE = 2048
JET4 = False              # --jet4 sets it, with the sizes below
DATA_HEADER = 10          # a data page's header up to its table of offsets
CODE_PAGE = 1251          # of the header; --code-page changes it
COLUMN_CODE_PAGE = 1251
SORT_ORDER = 1033

T_BOOL, T_BYTE, T_INT, T_LONG, T_MONEY, T_FLOAT, T_DOUBLE, T_DATETIME = 1, 2, 3, 4, 5, 6, 7, 8
T_TEXT, T_OLE = 10, 11

FIXED_SIZE = {T_INT: 2, T_LONG: 4, T_DOUBLE: 8, T_DATETIME: 8}

# The header of page 0 is masked with RC4 under this key, 126 bytes from 0x18.
HEADER_KEY = struct.pack('<I', 0x6B39DAC7)
HEADER_MASKED_AT = 0x18
HEADER_MASKED_LEN = 126

MAP_BYTES = 128          # bitmap of a type-0 usage map: 1024 pages
MAP_ROW = 1 + 4 + MAP_BYTES


def use_jet4():
    global JET4, PAGE, DATA_HEADER, HEADER_MASKED_LEN, MAP_BYTES, MAP_ROW
    JET4 = True
    PAGE = 4096
    DATA_HEADER = 14
    HEADER_MASKED_LEN = 128
    MAP_BYTES = 64
    MAP_ROW = 1 + 4 + MAP_BYTES


def text_bytes(text):
    return str(text).encode('utf-16-le' if JET4 else 'cp1251')


# Letters of a text column as its size counts them.
def text_size(letters):
    return letters * 2 if JET4 else letters

SYSTEM_FLAGS = 0x80000002


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


class Column:
    def __init__(self, name, jet_type):
        self.name = name
        self.type = jet_type
        self.fixed = jet_type in FIXED_SIZE
        self.size = FIXED_SIZE.get(jet_type, 0 if jet_type == T_OLE else text_size(255))
        self.number = 0
        self.var_index = 0       # among the variable columns (or those before a fixed one)
        self.fixed_offset = 0


class Table:
    def __init__(self, name, columns, rows, system=False):
        self.name = name
        self.columns = columns
        self.deleted = set()     # names of columns whose slots stay in the rows
        self.added = set()       # names of columns the rows do not hold
        self.deleted_rows = set()   # numbers of rows, from 0
        self.moved_rows = set()
        self.padded_rows = {}    # number of a row, from 0: zero bytes after its values
        self.rows = rows         # lists of Python values, None for Null
        self.system = system
        self.lay_out()
        self.tdef_page = 0
        self.data_pages = []     # lists of slots, one list per page
        self.first_data_page = 0

    def lay_out(self):
        fixed_at = 0
        var_count = 0
        for n, c in enumerate(self.columns):
            c.number = n
            c.var_index = var_count
            if c.fixed:
                c.fixed_offset = fixed_at
                fixed_at += c.size
            else:
                var_count += 1
        self.fixed_len = fixed_at
        self.var_count = var_count


def jet_type_of(declared):
    t = (declared or '').upper()
    if 'DATE' in t or 'TIME' in t:
        return T_DATETIME
    if 'BIGINT' in t or t == 'LONG':
        return T_LONG
    if 'INT' in t or 'NUMERIC' in t or 'BIT' in t:
        return T_INT
    if 'REAL' in t or 'DOUB' in t or 'FLOA' in t:
        return T_DOUBLE
    return T_TEXT


def date_serial(value, where):
    """Days since 30 December 1899, the way Jet counts a Date/Time."""
    if value is None:
        return None
    text = str(value).strip()
    try:
        d = datetime.date.fromisoformat(text[:10])
    except ValueError:
        print(f'make_jet3: {where}: {text!r} is no date, written as Null', file=sys.stderr)
        return None
    return float((d - datetime.date(1899, 12, 30)).days)


def encode_value(col, value, where):
    """The bytes of one value, or None for Null."""
    if value is None:
        return None
    if col.type == T_DATETIME:
        serial = date_serial(value, where)
        return None if serial is None else struct.pack('<d', serial)
    if col.type == T_INT:
        return struct.pack('<h', int(value))
    if col.type == T_LONG:
        return struct.pack('<i', int(value) if int(value) < 2**31 else int(value) - 2**32)
    if col.type == T_DOUBLE:
        return struct.pack('<d', float(value))
    if col.type == T_OLE:
        return bytes(value)
    data = text_bytes(value)
    if col.fixed:
        if len(data) > col.size:
            raise SystemExit(f'make_jet3: {where}: {value!r} is longer than the fixed width of {col.name}')
        # The engine pads a text of fixed width with spaces.
        data += text_bytes(' ') * ((col.size - len(data)) // len(text_bytes(' ')))
    return data


def encode_row(table, values, padding=0):
    where = f'{table.name} row {values!r}'
    held = [(c, v) for c, v in zip(table.columns, values) if c.name not in table.added]
    cols = [c for c, _ in held]
    fixed = bytearray(sum(c.size for c in cols if c.fixed))
    var_data = []
    present = []
    for c, v in held:
        data = encode_value(c, v, where)
        present.append(data is not None)
        if c.fixed:
            if data is not None:
                fixed[c.fixed_offset:c.fixed_offset + c.size] = data
        else:
            var_data.append(data or b'')
    count = struct.pack('<H', len(cols)) if JET4 else bytes([len(cols)])
    row = bytearray(count) + fixed
    offsets = []
    for data in var_data:
        offsets.append(len(row))
        row += data
    eod = len(row)
    row += bytes(padding)
    mask = bytearray((len(cols) + 7) // 8)
    for n, p in enumerate(present):
        if p:
            mask[n // 8] |= 1 << (n % 8)
    if table.var_count == 0:
        row = bytearray(count) + fixed + mask
    elif JET4:
        row += var_tail4(offsets, eod, mask)
    else:
        row += var_tail(offsets, eod, len(row), mask, where)
    if len(row) > PAGE - DATA_HEADER - 2:
        raise SystemExit(f'make_jet3: {where}: {len(row)} bytes, more than a page holds')
    return bytes(row)


def var_tail(offsets, eod, data_len, mask, where):
    """What follows the values in a row with variable columns, read from the
    end: the null mask, the count of variable columns, the table of jumps,
    the offsets first to last, then the end of the data.

    Offsets keep one byte each. A row of more than 256 bytes has a jump per
    256 bytes of its length: the number of the first offset (the end of the
    data counting as the last) at or past that many bytes, 0xFF where none
    is, which only the last jump can be."""
    entries = offsets + [eod]
    jumps = 0
    while True:
        length = data_len + len(entries) + jumps + 1 + len(mask)
        need = (length - 1) // 256
        if need == jumps:
            break
        jumps = need
    table = []
    for j in range(jumps):
        boundary = (j + 1) * 256
        table.append(next((i for i, e in enumerate(entries) if e >= boundary), 0xFF))
    if 0xFF in table[:-1]:
        raise SystemExit(f'make_jet3: {where}: more than one jump past the end of the data')
    return (bytes([eod & 0xFF]) + bytes(o & 0xFF for o in reversed(offsets))
            + bytes(reversed(table)) + bytes([len(offsets)]) + mask)


def var_tail4(offsets, eod, mask):
    """The same in Jet 4: the end of the data, the offsets last to first,
    the count of variable columns, two bytes each, and the null mask; no
    jumps."""
    return (struct.pack('<H', eod) + b''.join(struct.pack('<H', o) for o in reversed(offsets))
            + struct.pack('<H', len(offsets)) + mask)


class Slot:
    """A row's place on a data page: its bytes and the flags of its offset."""
    DELETED = 0x8000
    POINTER = 0x4000

    def __init__(self, data, flags=0, moved=None):
        self.data = bytearray(data)
        self.flags = flags
        self.moved = moved       # the number of the row moved to this slot


def slots_of(table):
    slots, moved = [], []
    for n, values in enumerate(table.rows):
        row = encode_row(table, values, table.padded_rows.get(n, 0))
        if n in table.deleted_rows:
            slots.append(Slot(b'', Slot.DELETED | Slot.POINTER))
        elif n in table.moved_rows:
            # The pointer keeps the place the row had.
            pointer = Slot(bytes(max(4, len(row))), Slot.POINTER)
            slots.append(pointer)
            moved.append((pointer, Slot(row, Slot.DELETED, n)))
        else:
            slots.append(Slot(row))
    return slots + [target for _, target in moved], moved


def pack_pages(slots):
    pages, current, used = [], [], DATA_HEADER
    for r in slots:
        if current and used + 2 + len(r.data) > PAGE:
            pages.append(current)
            current, used = [], DATA_HEADER
        current.append(r)
        used += 2 + len(r.data)
    if current:
        pages.append(current)
    return pages


def point_moved_rows(table, moved):
    """Each moved row's old slot points to where the row is now."""
    for pointer, target in moved:
        for n, page in enumerate(table.data_pages):
            if target in page:
                pointer.data[0] = page.index(target)
                pointer.data[1:4] = struct.pack('<I', table.first_data_page + n)[:3]


def data_page(tdef_page, slots):
    p = bytearray(PAGE)
    p[0] = 0x01
    p[1] = 0x01
    struct.pack_into('<I', p, 4, tdef_page)
    struct.pack_into('<H', p, DATA_HEADER - 2, len(slots))
    end = PAGE
    for n, r in enumerate(slots):
        start = end - len(r.data)
        p[start:end] = r.data
        struct.pack_into('<H', p, DATA_HEADER + 2 * n, start | r.flags)
        end = start
    free = end - (DATA_HEADER + 2 * len(slots))
    struct.pack_into('<H', p, 2, free)
    return p


def usage_map(table):
    m = bytearray(MAP_ROW)
    m[0] = 0
    first = table.first_data_page
    struct.pack_into('<I', m, 1, first)
    for n in range(len(table.data_pages)):
        if n >= MAP_BYTES * 8:
            raise SystemExit(f'make_jet3: table {table.name} needs more than {MAP_BYTES * 8} pages')
        m[5 + n // 8] |= 1 << (n % 8)
    return bytes(m)


def tdef_page(table, used_ptr, free_ptr):
    if JET4:
        return tdef_page4(table, used_ptr, free_ptr)
    current = [c for c in table.columns if c.name not in table.deleted]
    p = bytearray(PAGE)
    p[0] = 0x02
    p[1] = 0x01
    p[2:4] = b'VC'
    struct.pack_into('<I', p, 4, 0)
    struct.pack_into('<I', p, 12, len(table.rows) - len(table.deleted_rows))
    struct.pack_into('<I', p, 16, 0)
    p[20] = 0x53 if table.system else 0x4E
    # The columns a row holds, the variable ones among them, the current ones.
    struct.pack_into('<HHH', p, 21, len(table.columns), table.var_count, len(current))
    struct.pack_into('<II', p, 27, 0, 0)
    struct.pack_into('<II', p, 35, used_ptr, free_ptr)
    at = 43
    for c in current:
        struct.pack_into('<BHHHHHHBHH', p, at,
                         c.type, c.number, c.var_index, c.number, 0, SORT_ORDER,
                         COLUMN_CODE_PAGE if c.type == T_TEXT else 0,
                         0x03 if c.fixed else 0x02, c.fixed_offset, c.size)
        at += 18
    for c in current:
        name = c.name.encode('cp1251')
        p[at] = len(name)
        p[at + 1:at + 1 + len(name)] = name
        at += 1 + len(name)
    struct.pack_into('<H', p, at, 0xFFFF)   # no usage maps of variable columns
    at += 2
    if at > PAGE:
        raise SystemExit(f'make_jet3: table {table.name}: definition exceeds one page')
    struct.pack_into('<I', p, 8, at)
    return p


def tdef_page4(table, used_ptr, free_ptr):
    current = [c for c in table.columns if c.name not in table.deleted]
    p = bytearray(PAGE)
    p[0] = 0x02
    p[1] = 0x01
    struct.pack_into('<I', p, 4, 0)
    struct.pack_into('<I', p, 16, len(table.rows) - len(table.deleted_rows))
    p[40] = 0x53 if table.system else 0x4E
    struct.pack_into('<HHH', p, 41, len(table.columns), table.var_count, len(current))
    struct.pack_into('<II', p, 47, 0, 0)
    struct.pack_into('<II', p, 55, used_ptr, free_ptr)
    at = 63
    for c in current:
        # Type, number, variable index, number again, sort order of a text,
        # flags, fixed offset, size.
        struct.pack_into('<BIHHHHHBBIHH', p, at,
                         c.type, 0, c.number, c.var_index, c.number, SORT_ORDER if c.type == T_TEXT else 0, 0,
                         0x03 if c.fixed else 0x02, 0, 0, c.fixed_offset, c.size)
        at += 25
    for c in current:
        name = c.name.encode('utf-16-le')
        struct.pack_into('<H', p, at, len(name))
        p[at + 2:at + 2 + len(name)] = name
        at += 2 + len(name)
    struct.pack_into('<H', p, at, 0xFFFF)
    at += 2
    if at > PAGE:
        raise SystemExit(f'make_jet3: table {table.name}: definition exceeds one page')
    struct.pack_into('<I', p, 8, at)
    struct.pack_into('<H', p, 2, PAGE - at - 8)
    return p


def header_page():
    p = bytearray(PAGE)
    p[0:4] = b'\x00\x01\x00\x00'
    p[4:4 + 16] = b'Standard Jet DB\x00'
    struct.pack_into('<I', p, 0x14, 1 if JET4 else 0)
    struct.pack_into('<H', p, 0x6E if JET4 else 0x3A, SORT_ORDER)
    struct.pack_into('<H', p, 0x3C, CODE_PAGE)
    struct.pack_into('<I', p, 0x3E, 0)              # database key: pages not masked
    masked = rc4(HEADER_KEY, bytes(p[HEADER_MASKED_AT:HEADER_MASKED_AT + HEADER_MASKED_LEN]))
    p[HEADER_MASKED_AT:HEADER_MASKED_AT + HEADER_MASKED_LEN] = masked
    return p


def read_source(path):
    if path.lower().endswith('.sql'):
        db = sqlite3.connect(':memory:')
        with open(path, encoding='utf-8') as f:
            db.executescript(f.read())
    else:
        db = sqlite3.connect(f'file:{path}?mode=ro', uri=True)
    tables = []
    names = [r[0] for r in db.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")]
    for name in names:
        info = db.execute(f'PRAGMA table_info("{name}")').fetchall()
        columns = [Column(r[1], jet_type_of(r[2])) for r in info]
        quoted = ', '.join('"' + c.name + '"' for c in columns)
        rows = [list(r) for r in db.execute(f'SELECT {quoted} FROM "{name}" ORDER BY rowid')]
        tables.append(Table(name, columns, rows))
    db.close()
    return tables


def write_jet(tables, out_path):
    catalog = Table('MSysObjects', [Column('Id', T_LONG), Column('Type', T_INT), Column('Flags', T_LONG),
                                    Column('Name', T_TEXT), Column('LvProp', T_OLE)], [], system=True)
    every = [catalog] + tables
    # Two map rows (pages used, pages with room) per table on page 1.
    if DATA_HEADER + len(every) * 2 * (MAP_ROW + 2) > PAGE:
        raise SystemExit('make_jet3: too many tables for one map page')

    moved = {}
    for t in tables:
        slots, moved[t.name] = slots_of(t)
        t.data_pages = pack_pages(slots)
    # The catalogue's rows have fixed-size ids, so its pages are known before
    # the ids are.
    catalog.rows = [[2, 1, SYSTEM_FLAGS, 'MSysObjects', None]] + [[0, 1, 0, t.name, None] for t in tables]
    catalog.data_pages = pack_pages(slots_of(catalog)[0])

    catalog.tdef_page = 2
    next_page = 3
    catalog.first_data_page = next_page
    next_page += len(catalog.data_pages)
    for t in tables:
        t.tdef_page = next_page
        t.first_data_page = next_page + 1
        next_page += 1 + len(t.data_pages)
        point_moved_rows(t, moved[t.name])
    catalog.rows = [[2, 1, SYSTEM_FLAGS, 'MSysObjects', None]] + [[t.tdef_page, 1, 0, t.name, None] for t in tables]
    catalog.data_pages = pack_pages(slots_of(catalog)[0])

    map_rows = []
    pages = {0: header_page()}
    for t in every:
        used_ptr = (1 << 8) | len(map_rows)
        map_rows.append(usage_map(t))
        free_ptr = (1 << 8) | len(map_rows)
        map_rows.append(usage_map(t))
        pages[t.tdef_page] = tdef_page(t, used_ptr, free_ptr)
        for n, rows in enumerate(t.data_pages):
            pages[t.first_data_page + n] = data_page(t.tdef_page, rows)
    pages[1] = data_page(0, [Slot(r) for r in map_rows])

    with open(out_path, 'wb') as f:
        for n in range(max(pages) + 1):
            f.write(pages[n])


def main(argv):
    global CODE_PAGE
    args = argv[1:]
    named = {'--deleted': [], '--added': [], '--deleted-row': [], '--moved-row': [], '--padded-row': [],
             '--fixed-text': []}
    while args and args[0].startswith('--'):
        if args[0] == '--jet4':
            use_jet4()
            args = args[1:]
            continue
        if args[0] == '--code-page' and len(args) > 1:
            CODE_PAGE = int(args[1])
        elif args[0] in named and len(args) > 1 and '.' in args[1]:
            named[args[0]].append(tuple(args[1].split('.', 1)))
        else:
            print(__doc__, file=sys.stderr)
            return 2
        args = args[2:]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    tables = read_source(args[0])

    def table_named(name):
        table = next((t for t in tables if t.name == name), None)
        if table is None:
            raise SystemExit(f'make_jet3: no table {name}')
        return table

    for option in ('--deleted', '--added'):
        for table_name, column in named[option]:
            table = table_named(table_name)
            if column not in [c.name for c in table.columns]:
                raise SystemExit(f'make_jet3: no column {column} in table {table_name}')
            (table.deleted if option == '--deleted' else table.added).add(column)
    for table_name, given in named['--fixed-text']:
        table = table_named(table_name)
        column, _, letters = given.partition(':')
        col = next((c for c in table.columns if c.name == column), None)
        if col is None or col.type != T_TEXT:
            raise SystemExit(f'make_jet3: no text column {column} in table {table_name}')
        if letters and not (letters.isdigit() and 1 <= int(letters) <= 255):
            raise SystemExit(f'make_jet3: {given}: a fixed width is 1 to 255 letters')
        col.fixed = True
        col.size = text_size(int(letters) if letters else 255)
        table.lay_out()
    for t in tables:
        names = [c.name for c in t.columns]
        if t.added and any(n not in t.added for n in names[len(names) - len(t.added):]):
            raise SystemExit(f'make_jet3: the columns added to {t.name} must be its last ones')
    for option in ('--deleted-row', '--moved-row'):
        for table_name, number in named[option]:
            table = table_named(table_name)
            if not 1 <= int(number) <= len(table.rows):
                raise SystemExit(f'make_jet3: no row {number} in table {table_name}')
            (table.deleted_rows if option == '--deleted-row' else table.moved_rows).add(int(number) - 1)
    for table_name, given in named['--padded-row']:
        table = table_named(table_name)
        number, _, padding = given.partition(':')
        if not (number.isdigit() and 1 <= int(number) <= len(table.rows)):
            raise SystemExit(f'make_jet3: no row {number} in table {table_name}')
        if not (padding.isdigit() and int(padding) >= 1):
            raise SystemExit(f'make_jet3: {given}: the padding is TABLE.N:K, K at least 1')
        if table.var_count == 0:
            raise SystemExit(f'make_jet3: table {table_name} has no value of variable length to pad after')
        table.padded_rows[int(number) - 1] = int(padding)
    write_jet(tables, args[1])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
