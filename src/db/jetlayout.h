#pragma once
// The layout of a Jet file's tables as the engine writes it: the column
// definitions, the data pages and their rows, each checked against the
// others before libmdb reads a value. libmdb takes what it reads as it
// stands, so a damaged byte would read another column, another row or a
// row's own tail as values; here it refuses the file instead.

// glib first: mdbtools.h includes it inside extern "C", where its C++ parts
// do not compile; included here beforehand, that inner include is empty.
#include <glib.h>
#include <mdbtools.h>

#include "db/jetfile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tav::db::jet {

// A row's offset on its page keeps two flags in its top bits: the row is
// deleted, or it holds only a pointer to where the row went when it
// outgrew its place. The moved row itself is flagged deleted, so that a
// scan passes it by and reads it through its pointer. (libmdb 1.0 takes
// the two flags the other way round: it reads rows deleted but not given
// back, and reads a moved row where it lies, out of its place.)
constexpr int kRowOffsetMask = 0x1fff;
constexpr int kRowDeleted = 0x8000;
constexpr int kRowPointer = 0x4000;

// The kind of a column of libmdb's.
JetType typeOf(int mdbType);

// The columns a row of the table holds, deleted ones included, as the first
// page of its definition counts them; -1 when that page cannot be read.
int rowColumnsOf(MdbHandle* mdb, const MdbCatalogEntry* e);

// What of each column's definition disagrees with the table's own layout,
// a line naming the column and the table for each column in table order, ""
// where nothing does.
QStringList layoutFaults(const MdbTableDef* t, bool jet3, int rowColumns);

// Where a row lies: its data page and its number in that page's row table.
struct RowPlace {
    guint32 page;
    int row;
};

// The table's rows in the engine's order, each checked against its page and
// its table: deleted rows passed by, a moved row taken through the pointer
// left in its place. Throws a DbError naming the table and the row (counted
// from 1 in table order) that does not hold. Leaves the table rewound.
std::vector<RowPlace> checkedRows(MdbHandle* mdb, const MdbTableDef* t, int rowColumns, const QString& path);

} // namespace tav::db::jet
