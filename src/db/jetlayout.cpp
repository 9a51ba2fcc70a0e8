#include "db/jetlayout.h"

#include "db/database.h"

#include <QDir>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace tav::db::jet {

namespace {

QString fromMdb(const char* s)
{
    return QString::fromUtf8(s);
}

// The bytes a column of a fixed kind takes in the row: a Yes/No none (its
// value is its bit in the null mask); -1 for the kinds of variable length,
// -2 for a kind not known here.
int fixedSizeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return 0;
    case MDB_BYTE: return 1;
    case MDB_INT: return 2;
    case MDB_LONGINT:
    case MDB_FLOAT: return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME: return 8;
    case MDB_REPID: return 16;
    case MDB_NUMERIC: return 17;
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_OLE: return -1;
    default: return -2;
    }
}

int le16(const unsigned char* at)
{
    return at[0] | (at[1] << 8);
}

guint32 le32(const unsigned char* at)
{
    return guint32(at[0]) | (guint32(at[1]) << 8) | (guint32(at[2]) << 16) | (guint32(at[3]) << 24);
}

// What the slot of a moved row holds: the row's number on its new page,
// then that page's number in three bytes.
struct RowPointer {
    int row;
    guint32 page;
};

RowPointer pointerAt(const unsigned char* at)
{
    return {at[0], guint32(at[1]) | (guint32(at[2]) << 8) | (guint32(at[3]) << 16)};
}

} // namespace

JetType typeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL: return JetType::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: return JetType::Number;
    case MDB_MONEY: return JetType::Currency;
    case MDB_DATETIME: return JetType::DateTime;
    case MDB_BINARY: return JetType::Binary;
    case MDB_TEXT: return JetType::Text;
    case MDB_OLE: return JetType::Ole;
    case MDB_MEMO: return JetType::Memo;
    case MDB_REPID: return JetType::Guid;
    default: return JetType::Other;
    }
}

int rowColumnsOf(MdbHandle* mdb, const MdbCatalogEntry* e)
{
    if (mdb_read_pg(mdb, e->table_pg) != mdb->fmt->pg_size)
        return -1;
    return le16(mdb->pg_buf + mdb->fmt->tab_num_cols_offset - 4);
}


// Each column's definition against the table's own layout, as libmdb read
// it: libmdb reads a value where the definition says, so a damaged byte of
// it reads another column's value, another place of the row or another bit
// of the null mask. A deleted column keeps its slot in the rows: the others
// keep their numbers, variable indexes and fixed offsets, and the definition
// counts the columns a row holds (`rowColumns`) apart from the current ones.
// Where nothing was deleted the fixed columns lie one after another, each
// fixed kind in its own size (a text declared fixed-width in its own); where
// something was, the rows bound them.
QStringList layoutFaults(const MdbTableDef* t, bool jet3, int rowColumns)
{
    const unsigned n = t->num_cols;
    const auto column = [t](unsigned i) { return static_cast<const MdbColumn*>(g_ptr_array_index(t->columns, i)); };
    const auto size = [](const MdbColumn* c) { return fixedSizeOf(c->col_type) >= 0 ? fixedSizeOf(c->col_type) : c->col_size; };
    const bool nothingDeleted = rowColumns == int(n);
    int fixedPart = 0;
    for (unsigned i = 0; i < n; ++i)
        if (column(i)->is_fixed)
            fixedPart += size(column(i));
    const int maxText = jet3 ? 255 : 510;   // Jet 4 counts UCS-2 bytes

    QStringList faults;
    for (unsigned i = 0; i < n; ++i) {
        const MdbColumn* c = column(i);
        const int own = fixedSizeOf(c->col_type);
        const QString kind = jetTypeName(typeOf(c->col_type));
        QString fault;
        if (own >= 0 && !c->is_fixed)
            fault = QStringLiteral("поле от вида „%1“ е отбелязано като поле с променлива дължина").arg(kind);
        else if (own == -1 && c->is_fixed && c->col_type != MDB_TEXT)
            fault = QStringLiteral("поле от вида „%1“ е отбелязано като поле с постоянна дължина").arg(kind);
        else if (own > 0 && c->col_size != own)
            fault = QStringLiteral("размер %1 байта, а полето от вида „%2“ заема %3").arg(c->col_size).arg(kind).arg(own);
        else if (c->col_type == MDB_TEXT && (c->col_size < 1 || c->col_size > maxText))
            fault = QStringLiteral("размер %1 байта, а текстът е от 1 до %2 байта").arg(c->col_size).arg(maxText);
        else if ((c->col_type == MDB_MEMO || c->col_type == MDB_OLE) && c->col_size != 0)
            fault = QStringLiteral("размер %1 байта, а полето от вида „%2“ е без размер").arg(c->col_size).arg(kind);
        if (fault.isEmpty() && c->is_fixed && size(c) > 0) {
            const int from = c->fixed_offset, to = c->fixed_offset + size(c);
            if (from < 0 || (nothingDeleted && to > fixedPart))
                fault = QStringLiteral("мястото му в реда (байтове %1–%2) е извън постоянната част от %3 байта")
                            .arg(from).arg(to - 1).arg(fixedPart);
            for (unsigned j = 0; fault.isEmpty() && j < n; ++j) {
                const MdbColumn* o = column(j);
                if (j != i && o->is_fixed && size(o) > 0 && o->fixed_offset < to && from < o->fixed_offset + size(o))
                    fault = QStringLiteral("мястото му в реда (байтове %1–%2) застъпва полето %3")
                                .arg(from).arg(to - 1).arg(fromMdb(o->name));
            }
        }
        if (fault.isEmpty() && !c->is_fixed) {
            if (c->var_col_num >= t->num_var_cols)
                fault = QStringLiteral("номерът му сред полетата с променлива дължина е %1, а те са %2")
                            .arg(c->var_col_num).arg(t->num_var_cols);
            for (unsigned j = 0; fault.isEmpty() && j < n; ++j)
                if (j != i && !column(j)->is_fixed && column(j)->var_col_num == c->var_col_num)
                    fault = QStringLiteral("номерът му сред полетата с променлива дължина е и на полето %1")
                                .arg(fromMdb(column(j)->name));
        }
        // The number of its bit in the null mask, among the columns a row holds.
        if (fault.isEmpty() && (c->col_num < 0 || c->col_num >= rowColumns))
            fault = QStringLiteral("номерът му %1 е извън полетата на таблицата (%2)").arg(c->col_num).arg(rowColumns);
        for (unsigned j = 0; fault.isEmpty() && j < n; ++j)
            if (j != i && column(j)->col_num == c->col_num)
                fault = QStringLiteral("номерът му %1 е и на полето %2").arg(c->col_num).arg(fromMdb(column(j)->name));
        // A column takes the place after those numbered before it: fixed
        // offsets and variable indexes follow the numbers, leaving room only
        // for the columns deleted between.
        if (fault.isEmpty() && (c->is_fixed ? size(c) > 0 : true)) {
            const MdbColumn* before = nullptr;
            for (unsigned j = 0; j < n; ++j) {
                const MdbColumn* o = column(j);
                if (j != i && o->is_fixed == c->is_fixed && (!o->is_fixed || size(o) > 0) && o->col_num < c->col_num
                    && (!before || o->col_num > before->col_num))
                    before = o;
            }
            int deleted = c->col_num - (before ? before->col_num + 1 : 0);
            for (unsigned j = 0; j < n; ++j)
                if (column(j)->col_num < c->col_num && (!before || column(j)->col_num > before->col_num))
                    --deleted;
            deleted = std::max(deleted, 0);
            if (c->is_fixed) {
                const int from = before ? before->fixed_offset + size(before) : 0;
                // A deleted fixed column took no more than a fixed-width
                // text does.
                if (c->fixed_offset < from || c->fixed_offset > from + maxText * deleted)
                    fault = QStringLiteral("мястото му в реда (байтове %1–%2) не следва полетата с номера преди него")
                                .arg(c->fixed_offset)
                                .arg(c->fixed_offset + size(c) - 1);
            } else {
                const int from = before ? int(before->var_col_num) + 1 : 0;
                if (int(c->var_col_num) < from || int(c->var_col_num) > from + deleted)
                    fault = QStringLiteral("номерът му сред полетата с променлива дължина е %1, а полетата с номера преди него"
                                           " го оставят от %2 до %3")
                                .arg(c->var_col_num)
                                .arg(from)
                                .arg(from + deleted);
            }
        }
        faults << (fault.isEmpty() ? QString()
                                   : QStringLiteral("Описанието на полето %1 в таблица %2 е повредено: %3")
                                         .arg(fromMdb(c->name), fromMdb(t->name), fault));
    }
    return faults;
}

namespace {

// Checks each row of the data pages against its page and its table before
// libmdb reads any of them: libmdb takes a row's bounds, column counts and
// value offsets as they stand, so a damaged byte there reads another row's
// bytes, the fixed part or the row's own tail as values. Throws a DbError
// naming the table and the row (counted from 1 in table order).
class RowCheck {
public:
    RowCheck(MdbHandle* mdb, const MdbTableDef* t, int rowColumns)
        : mdb_(mdb), t_(t), jet3_(IS_JET3(mdb)), rowColumns_(rowColumns), pageSize_(int(mdb->fmt->pg_size))
    {
        for (unsigned i = 0; i < t->num_cols; ++i) {
            const auto* c = static_cast<const MdbColumn*>(g_ptr_array_index(t->columns, i));
            columns_.push_back(c);
        }
    }

    // The whole table, page by page as its usage map lists them: where each
    // row lies, in table order.
    std::vector<RowPlace> run(const QString& path)
    {
        path_ = path;
        // libmdb's own walk scans every page of the file when the map is of
        // a kind it does not know, and then names each page by the next
        // one's number: the map is followed here, each page once.
        std::set<guint32> walked;
        for (guint32 at = 0;;) {
            const gint32 next = mdb_map_find_next(mdb_, t_->usage_map, unsigned(t_->map_sz), at);
            if (next == 0)
                break;
            if (next < 0 || guint32(next) <= at)
                throw DbError(QStringLiteral("Списъкът на страниците на таблица %1 е повреден").arg(fromMdb(t_->name)),
                              QDir::toNativeSeparators(path_));
            at = guint32(next);
            if (!walked.insert(at).second || mdb_read_pg(mdb_, at) != pageSize_)
                continue;
            // The engine's maps may list a page given back since.
            if (mdb_->pg_buf[0] != MDB_PAGE_DATA || le32(mdb_->pg_buf + 4) != t_->entry->table_pg)
                continue;
            page(mdb_->pg_buf, int(at));
        }
        sameStartOfValues();
        // The definition keeps its table's count of rows: a row flagged
        // deleted by a damaged byte would come back, a lost page be missed.
        if (places_.size() != size_t(t_->num_rows))
            throw DbError(QStringLiteral("Таблица %1 е повредена: редовете в нея са %2, а описанието ѝ ги брои %3")
                              .arg(fromMdb(t_->name))
                              .arg(places_.size())
                              .arg(t_->num_rows),
                          QDir::toNativeSeparators(path_));
        return std::move(places_);
    }

private:
    [[noreturn]] void refuse(const QString& what) const { refuseRow(seen_ + 1, what); }

    [[noreturn]] void refuseRow(int number, const QString& what) const
    {
        throw DbError(QStringLiteral("Ред %1 на таблица %2 е повреден: %3").arg(number).arg(fromMdb(t_->name), what),
                      QDir::toNativeSeparators(path_));
    }

    // Rows that hold as many columns hold the same fixed part, deleted
    // columns' slots included: their values of variable length begin at
    // one byte, the one most of them name. A first offset moved within a
    // row would read its fixed part's tail, or a value's head, as values.
    void sameStartOfValues() const
    {
        std::map<int, std::map<int, int>> counts;   // columns held -> start -> rows
        for (const ValuesStart& v : starts_)
            ++counts[v.columns][v.start];
        std::map<int, int> usual;
        for (const ValuesStart& v : starts_)
            if (!usual.count(v.columns)) {
                const std::map<int, int>& c = counts[v.columns];
                // The most rows; of equal counts the one met first.
                int best = v.start;
                for (const auto& [start, rows] : c)
                    if (rows > c.at(best))
                        best = start;
                usual[v.columns] = best;
            }
        for (const ValuesStart& v : starts_)
            if (v.start != usual[v.columns])
                refuseRow(v.row, QStringLiteral("стойностите с променлива дължина започват в байт %1, а в другите редове с %2 полета — в байт %3")
                                     .arg(v.start)
                                     .arg(v.columns)
                                     .arg(usual[v.columns]));
    }

    void page(const unsigned char* pg, int number)
    {
        const int rows = rowsOn(pg, number);
        const int misplaced = firstMisplaced(pg, rows);
        for (int i = 0; i < rows; ++i) {
            const int offset = entry(pg, i);
            if (i == misplaced)
                refuse(QStringLiteral("мястото му в страница %1 (байт %2) е извън свободната част на страницата или застъпва друг ред")
                           .arg(number)
                           .arg(offset & kRowOffsetMask));
            if (offset & kRowDeleted)
                continue;
            const auto [start, end] = bounds(pg, i);
            if (offset & kRowPointer) {
                moved(pg + start, end - start);
                const RowPointer to = pointerAt(pg + start);
                places_.push_back({to.page, to.row});
            } else {
                row(pg, start, end);
                places_.push_back({guint32(number), i});
            }
            ++seen_;
        }
    }

    int entry(const unsigned char* pg, int i) const { return le16(pg + mdb_->fmt->row_count_offset + 2 + 2 * i); }

    // The count of the page's table of offsets, which must leave room for
    // that table.
    int rowsOn(const unsigned char* pg, int number) const
    {
        const int rows = le16(pg + mdb_->fmt->row_count_offset);
        if (mdb_->fmt->row_count_offset + 2 + 2 * rows > pageSize_)
            refuse(QStringLiteral("страница %1 има %2 реда, повече от колкото побира").arg(number).arg(rows));
        return rows;
    }

    // The first row not where rows may lie, -1 when none is: after the
    // table of offsets, each row ending where the one before it begins (a
    // deleted one may hold no bytes).
    int firstMisplaced(const unsigned char* pg, int rows) const
    {
        const int tableEnd = mdb_->fmt->row_count_offset + 2 + 2 * rows;
        int end = pageSize_;
        for (int i = 0; i < rows; ++i) {
            const int offset = entry(pg, i);
            const int start = offset & kRowOffsetMask;
            if (start < tableEnd || start > end || (!(offset & kRowDeleted) && start == end))
                return i;
            end = start;
        }
        return -1;
    }

    std::pair<int, int> bounds(const unsigned char* pg, int i) const
    {
        return {entry(pg, i) & kRowOffsetMask, i == 0 ? pageSize_ : entry(pg, i - 1) & kRowOffsetMask};
    }

    // A row that outgrew its place: the pointer names a row of this table,
    // flagged as moved, that no other pointer names.
    void moved(const unsigned char* pointer, int length)
    {
        if (length < 4)
            refuse(QStringLiteral("мястото му е с %1 байта, по-малко от указател към реда").arg(length));
        const RowPointer to = pointerAt(pointer);
        const int target = to.row;
        const int number = int(to.page);
        const auto refuseTarget = [&](const QString& what) {
            refuse(QStringLiteral("указателят му към ред %1 на страница %2 е повреден: %3").arg(target).arg(number).arg(what));
        };
        if (!targets_.insert({number, target}).second)
            refuseTarget(QStringLiteral("към същия ред сочи и друг ред"));
        if (mdb_read_alt_pg(mdb_, guint32(number)) != pageSize_)
            refuseTarget(QStringLiteral("страницата не може да бъде прочетена"));
        const unsigned char* pg = mdb_->alt_pg_buf;
        if (pg[0] != MDB_PAGE_DATA || le32(pg + 4) != t_->entry->table_pg)
            refuseTarget(QStringLiteral("страницата не е на таблицата"));
        const int rows = rowsOn(pg, number);
        if (target >= rows)
            refuseTarget(QStringLiteral("на страницата няма такъв ред"));
        if (const int misplaced = firstMisplaced(pg, rows); misplaced >= 0 && misplaced <= target)
            refuseTarget(QStringLiteral("мястото на ред %1 на страницата е извън свободната ѝ част или застъпва друг ред").arg(misplaced));
        if ((entry(pg, target) & (kRowDeleted | kRowPointer)) != kRowDeleted)
            refuseTarget(QStringLiteral("редът не е отбелязан като преместен"));
        const auto [start, end] = bounds(pg, target);
        if (start == end)
            refuseTarget(QStringLiteral("редът е без байтове"));
        row(pg, start, end);
    }

    void row(const unsigned char* pg, int start, int end)
    {
        const int length = end - start;
        const int countSize = jet3_ ? 1 : 2;
        if (length < countSize)
            refuse(QStringLiteral("по-къс е от броя на полетата си"));
        const int columns = jet3_ ? pg[start] : le16(pg + start);
        if (columns < 1 || columns > rowColumns_)
            refuse(QStringLiteral("полетата в него са %1, а в таблицата са от 1 до %2").arg(columns).arg(rowColumns_));
        const int mask = (columns + 7) / 8;
        const int last = end - 1;   // the row's last byte

        // Where the values of variable length lie, as libmdb reads them.
        std::vector<int> offsets;
        int varColumns = 0, fixedEnd = 0, eodAt = 0;
        if (t_->num_var_cols == 0) {
            fixedEnd = length - mask;
            if (fixedEnd < countSize)
                refuse(QStringLiteral("по-къс е от описанието на полетата си"));
        } else {
            if (length < countSize + mask + countSize)
                refuse(QStringLiteral("по-къс е от описанието на полетата си"));
            varColumns = jet3_ ? pg[last - mask] : le16(pg + last - mask - 1);
            if (varColumns > int(t_->num_var_cols) || varColumns > columns)
                refuse(QStringLiteral("полетата с променлива дължина в него са %1, а в таблицата са до %2")
                           .arg(varColumns)
                           .arg(std::min(int(t_->num_var_cols), columns)));
            offsets.resize(size_t(varColumns) + 1);
            if (jet3_) {
                // Offsets of one byte, each 256 bytes of the row marked in a
                // table of jumps: the number of the first offset at or past
                // them, so one offset may take several jumps (a value or a
                // fixed part longer than 256 bytes).
                int jumps = (length - 1) / 256;
                const int from = last - mask - jumps - 1;
                eodAt = from - varColumns;
                if (eodAt < start + countSize)
                    refuse(QStringLiteral("по-къс е от описанието на полетата си"));
                if ((from - start - varColumns) / 256 < jumps)
                    --jumps;
                int used = 0;
                for (int i = 0; i <= varColumns; ++i) {
                    while (used < jumps && i == pg[last - mask - used - 1])
                        ++used;
                    offsets[size_t(i)] = pg[from - i] + used * 256;
                }
            } else {
                eodAt = last - mask - 3 - 2 * varColumns;
                if (eodAt < start + countSize)
                    refuse(QStringLiteral("по-къс е от описанието на полетата си"));
                for (int i = 0; i <= varColumns; ++i)
                    offsets[size_t(i)] = le16(pg + last - mask - 3 - 2 * i);
            }
            fixedEnd = offsets[0];
            for (int i = 0; i < varColumns; ++i)
                if (offsets[size_t(i)] > offsets[size_t(i) + 1])
                    refuse(QStringLiteral("стойностите с променлива дължина не са една след друга"));
            // A row rewritten in place with shorter values keeps its length:
            // zeros lie between its values and the end of the data, which
            // still says where the values end.
            const int eod = offsets[size_t(varColumns)];
            if (eod > eodAt - start)
                refuse(QStringLiteral("краят на данните му е отбелязан в байт %1, а е в байт %2").arg(eod).arg(eodAt - start));
            for (int at = start + eod; at < eodAt; ++at)
                if (pg[at] != 0)
                    refuse(QStringLiteral("краят на данните му е отбелязан в байт %1, а до байт %2 има данни")
                               .arg(eod)
                               .arg(eodAt - start));
        }

        // The row holds the columns numbered below its count: those added
        // since it was written lie past its fixed part and its offsets.
        // libmdb reads the first fixed columns as many as the count tells
        // (those it holds among them), and a column by its variable index.
        int heldEnd = countSize;
        int heldFixed = 0;
        for (const MdbColumn* c : columns_) {
            const bool held = c->col_num < columns;
            if (c->is_fixed) {
                const int size = fixedSizeOf(c->col_type) >= 0 ? fixedSizeOf(c->col_type) : c->col_size;
                heldFixed += held ? 1 : 0;
                if (size <= 0)
                    continue;
                if (held && countSize + c->fixed_offset + size > fixedEnd)
                    refuse(QStringLiteral("полето %1 (байтове %2–%3) е извън постоянната му част от %4 байта")
                               .arg(fromMdb(c->name))
                               .arg(c->fixed_offset)
                               .arg(c->fixed_offset + size - 1)
                               .arg(fixedEnd - countSize));
                if (!held && countSize + c->fixed_offset < fixedEnd)
                    refuse(QStringLiteral("полетата в него са %1, а постоянната му част съдържа и полето %2 с номер %3")
                               .arg(columns)
                               .arg(fromMdb(c->name))
                               .arg(c->col_num));
                if (held)
                    heldEnd = std::max(heldEnd, countSize + c->fixed_offset + size);
            } else if (held != (int(c->var_col_num) < varColumns)) {
                refuse(held ? QStringLiteral("полето %1 с номер %2 е в реда, а стойностите с променлива дължина в него са %3")
                                  .arg(fromMdb(c->name))
                                  .arg(c->col_num)
                                  .arg(varColumns)
                            : QStringLiteral("полетата в него са %1, а сред стойностите му с променлива дължина е и тази на полето %2 с номер %3")
                                  .arg(columns)
                                  .arg(fromMdb(c->name))
                                  .arg(c->col_num));
            }
        }
        if (heldFixed > columns - varColumns)
            refuse(QStringLiteral("полетата в него са %1, %2 от тях с променлива дължина, а с постоянна дължина са поне %3")
                       .arg(columns)
                       .arg(varColumns)
                       .arg(heldFixed));
        // Where no column was deleted, the fixed columns a row holds lie
        // one after another from its start, and the values of variable
        // length begin where the last of them ends: a first offset moved
        // within the row would read the fixed part's tail as a value.
        if (t_->num_var_cols > 0 && rowColumns_ == int(t_->num_cols) && fixedEnd != heldEnd)
            refuse(QStringLiteral("стойностите с променлива дължина започват в байт %1, а постоянната му част свършва в байт %2")
                       .arg(fixedEnd)
                       .arg(heldEnd));
        if (t_->num_var_cols > 0)
            starts_.push_back({seen_ + 1, columns, fixedEnd});
        // A Null of variable length takes no bytes: the null mask and the
        // offsets tell the same.
        for (const MdbColumn* c : columns_)
            if (!c->is_fixed && int(c->var_col_num) < varColumns && c->col_num >= 0 && c->col_num < columns) {
                const bool isNull = !(pg[last - mask + 1 + c->col_num / 8] & (1 << (c->col_num % 8)));
                const int bytes = offsets[c->var_col_num + 1] - offsets[c->var_col_num];
                if (isNull && bytes > 0)
                    refuse(QStringLiteral("полето %1 е без стойност (Null), а стойността му заема %2 байта")
                               .arg(fromMdb(c->name))
                               .arg(bytes));
            }
        // A Jet 4 text holds two bytes a letter, unless it is compressed
        // (marked by FF FE): half a letter is a value cut short.
        if (!jet3_)
            for (const MdbColumn* c : columns_)
                if (c->col_type == MDB_TEXT && !c->is_fixed && int(c->var_col_num) < varColumns) {
                    const int from = offsets[c->var_col_num], bytes = offsets[c->var_col_num + 1] - from;
                    const bool compressed = bytes >= 2 && pg[start + from] == 0xff && pg[start + from + 1] == 0xfe;
                    if (bytes % 2 != 0 && !compressed)
                        refuse(QStringLiteral("стойността на полето %1 е %2 байта, а текстът е по два байта на знак")
                                   .arg(fromMdb(c->name))
                                   .arg(bytes));
                }
        // A Jet 3 text holds one byte a letter, no more than its size.
        if (jet3_)
            for (const MdbColumn* c : columns_)
                if (c->col_type == MDB_TEXT && !c->is_fixed && int(c->var_col_num) < varColumns) {
                    const int bytes = offsets[c->var_col_num + 1] - offsets[c->var_col_num];
                    if (bytes > c->col_size)
                        refuse(QStringLiteral("стойността на полето %1 е %2 байта, а полето е до %3")
                                   .arg(fromMdb(c->name))
                                   .arg(bytes)
                                   .arg(c->col_size));
                }
    }

    MdbHandle* mdb_;
    const MdbTableDef* t_;
    bool jet3_;
    int rowColumns_;
    int pageSize_;
    std::vector<const MdbColumn*> columns_;
    QString path_;
    int seen_ = 0;
    std::set<std::pair<int, int>> targets_;   // page and row of each moved row met
    std::vector<RowPlace> places_;
    struct ValuesStart {
        int row;       // counted from 1 in table order
        int columns;   // the row holds
        int start;     // of its values of variable length
    };
    std::vector<ValuesStart> starts_;
};

} // namespace

std::vector<RowPlace> checkedRows(MdbHandle* mdb, const MdbTableDef* t, int rowColumns, const QString& path)
{
    return RowCheck(mdb, t, rowColumns).run(path);
}

} // namespace tav::db::jet
