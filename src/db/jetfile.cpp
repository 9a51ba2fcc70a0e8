#include "db/jetfile.h"

#include "db/jetlayout.h"

#include "db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace tav::db {

namespace {

QString fromMdb(const char* s)
{
    return QString::fromUtf8(s);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}


struct TableDef {
    MdbTableDef* def = nullptr;
    explicit TableDef(MdbCatalogEntry* entry) : def(mdb_read_table(entry)) {}
    ~TableDef()
    {
        if (def)
            mdb_free_tabledef(def);
    }
    TableDef(const TableDef&) = delete;
    TableDef& operator=(const TableDef&) = delete;
};

} // namespace

QString jetTypeName(JetType type)
{
    switch (type) {
    case JetType::Boolean: return QStringLiteral("да/не");
    case JetType::Number: return QStringLiteral("число");
    case JetType::Currency: return QStringLiteral("валута");
    case JetType::DateTime: return QStringLiteral("дата и час");
    case JetType::Binary: return QStringLiteral("двоични данни");
    case JetType::Text: return QStringLiteral("текст");
    case JetType::Ole: return QStringLiteral("OLE обект");
    case JetType::Memo: return QStringLiteral("мемо");
    case JetType::Guid: return QStringLiteral("GUID");
    case JetType::Other: break;
    }
    return QStringLiteral("непознат вид");
}

namespace {

// The first bytes of the file, up to and with its version byte; empty when
// it is no plain file (a FIFO would block the open for good) or unreadable.
QByteArray jetHead(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(0x15);
}

} // namespace

bool isJetFile(const QString& path)
{
    const QByteArray head = jetHead(path);
    return head.size() == 0x15 && head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB");
}

struct JetFile::Impl {
    QString path;
    MdbHandle* mdb = nullptr;
    std::vector<MdbCatalogEntry*> tables;

    MdbCatalogEntry* entry(const QString& name) const
    {
        for (MdbCatalogEntry* e : tables)
            if (fromMdb(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
                return e;
        return nullptr;
    }

    MdbCatalogEntry* need(const QString& name) const
    {
        MdbCatalogEntry* e = entry(name);
        if (!e)
            throw DbError(QStringLiteral("Във файла няма таблица %1").arg(name), shown(path));
        return e;
    }
};

JetFile::JetFile(const QString& path) : d(new Impl)
{
    d->path = path;
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("Липсва файлът на базата данни"), shown(path));
    if (!isJetFile(path))
        throw DbError(QStringLiteral("Файлът не е база данни на Jet"), shown(path));
    // A file cut inside its last page reads that page's rows as Nulls, and
    // the row count still agrees. The engine's own files end one byte past
    // their last page at most.
    const qint64 pageSize = jetHead(path).at(0x14) == 0 ? 2048 : 4096;
    const qint64 size = QFileInfo(path).size();
    if (size % pageSize > 1)
        throw DbError(QStringLiteral("Файлът е непълен: %1 байта не са цял брой страници по %2 байта").arg(size).arg(pageSize),
                      shown(path));
    const QByteArray local = QFile::encodeName(path);
    d->mdb = mdb_open(local.constData(), MDB_NOFLAGS);
    if (!d->mdb)
        throw DbError(QStringLiteral("Базата данни не може да бъде отворена"), shown(path));
    mdb_set_date_fmt(d->mdb, "%Y-%m-%d");
    mdb_set_shortdate_fmt(d->mdb, "%Y-%m-%d");
    if (!mdb_read_catalog(d->mdb, MDB_TABLE)) {
        mdb_close(d->mdb);
        d->mdb = nullptr;
        throw DbError(QStringLiteral("Списъкът на таблиците не може да бъде прочетен"), shown(path));
    }
    for (unsigned i = 0; i < d->mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        if (mdb_is_user_table(e))
            d->tables.push_back(e);
    }
}

JetFile::~JetFile()
{
    if (d->mdb)
        mdb_close(d->mdb);
}

QStringList JetFile::tableNames() const
{
    QStringList names;
    for (MdbCatalogEntry* e : d->tables)
        names << fromMdb(e->object_name);
    return names;
}

QString JetFile::findTable(const QString& name) const
{
    MdbCatalogEntry* e = d->entry(name);
    return e ? fromMdb(e->object_name) : QString();
}

int JetFile::codePage() const
{
    return d->mdb->f->code_page;
}

bool JetFile::unicodeText() const
{
    return !IS_JET3(d->mdb);
}

QVector<JetColumn> JetFile::columns(const QString& table) const
{
    MdbCatalogEntry* e = d->need(table);
    TableDef t(e);
    if (!t.def || !mdb_read_columns(t.def))
        throw DbError(QStringLiteral("Таблицата %1 не може да бъде прочетена").arg(table), shown(d->path));
    const QStringList faults = jet::layoutFaults(t.def, IS_JET3(d->mdb), jet::rowColumnsOf(d->mdb, e));
    QVector<JetColumn> out;
    for (unsigned i = 0; i < t.def->num_cols; ++i) {
        const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, i));
        out.push_back({fromMdb(col->name), jet::typeOf(col->col_type), faults[int(i)]});
    }
    return out;
}

QStringList JetFile::fieldNames(const QString& table) const
{
    QStringList names;
    for (const JetColumn& c : columns(table))
        names << c.name;
    return names;
}

JetTable JetFile::read(const QString& table, const QStringList& fields) const
{
    MdbCatalogEntry* e = d->need(table);
    TableDef t(e);
    if (!t.def || !mdb_read_columns(t.def))
        throw DbError(QStringLiteral("Таблицата %1 не може да бъде прочетена").arg(table), shown(d->path));
    JetTable out;
    out.name = fromMdb(e->object_name);
    const std::vector<jet::RowPlace> places = jet::checkedRows(d->mdb, t.def, jet::rowColumnsOf(d->mdb, e), d->path);

    const size_t size = d->mdb->bind_size;
    std::vector<std::vector<char>> buffers(fields.size(), std::vector<char>(size + 1, '\0'));
    std::vector<int> lengths(fields.size(), 0);
    std::vector<int> columnOf(fields.size(), 0);
    std::vector<bool> isBoolean(fields.size(), false);
    std::vector<bool> isFixedText(fields.size(), false);
    std::vector<int> numberOf(fields.size(), 0);
    for (int f = 0; f < fields.size(); ++f) {
        int found = -1;
        for (unsigned i = 0; i < t.def->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, i));
            if (fromMdb(col->name).compare(fields[f], Qt::CaseInsensitive) == 0) {
                found = int(i);
                out.fields << fromMdb(col->name);
                // A Yes/No keeps its value in the null mask: never Null.
                isBoolean[f] = col->col_type == MDB_BOOL;
                isFixedText[f] = col->col_type == MDB_TEXT && col->is_fixed;
                numberOf[f] = col->col_num;
                break;
            }
        }
        if (found < 0)
            throw DbError(QStringLiteral("В таблица %1 няма поле %2").arg(out.name, fields[f]), shown(d->path));
        columnOf[f] = found;
        // Columns are numbered from 1 here.
        mdb_bind_column(t.def, found + 1, buffers[f].data(), &lengths[f]);
    }

    // A bound value reads as "" both for a Null and for an empty text: the
    // null mask of the row tells them apart.
    std::vector<MdbField> cracked(t.def->num_cols + 1);
    std::vector<bool> isNull(t.def->num_cols, false);
    MdbHandle* mdb = d->mdb;
    const int countAt = mdb->fmt->row_count_offset;
    const auto entryAt = [mdb, countAt](int r) { return mdb->pg_buf + countAt + 2 + 2 * r; };
    // Row `r` of the page libmdb holds, whose flags the check above found
    // in order: read with its flags put aside, since libmdb reads them its
    // own way.
    const auto unreadable = [&] {
        throw DbError(QStringLiteral("Ред %1 на таблица %2 не може да бъде прочетен").arg(out.rows.size() + 1).arg(out.name),
                      shown(d->path));
    };
    const auto take = [&](int r) {
        unsigned char* entry = entryAt(r);
        const unsigned char flags = entry[1];
        entry[1] = flags & (jet::kRowOffsetMask >> 8);
        const int read = mdb_read_row(t.def, unsigned(r));
        int start = 0;
        size_t length = 0;
        const bool found = mdb_find_row(mdb, r, &start, &length) == 0;
        entry[1] = flags;
        if (!read || !found)
            unreadable();
        // Every column is cracked, also those the row was written without
        // (added since, Null); the count returned is the row's own.
        std::fill(isNull.begin(), isNull.end(), false);
        if (mdb_crack_row(t.def, start, length, cracked.data()) >= 0)
            for (unsigned i = 0; i < t.def->num_cols; ++i)
                if (cracked[i].colnum >= 0 && cracked[i].colnum < int(t.def->num_cols))
                    isNull[size_t(cracked[i].colnum)] = cracked[i].is_null;
        // A column added since the row was written is not in it: libmdb
        // may read another column's bytes for it where columns were deleted.
        const int held = IS_JET3(mdb) ? mdb->pg_buf[start] : mdb->pg_buf[start] | (mdb->pg_buf[start + 1] << 8);
        QStringList row;
        row.reserve(fields.size());
        for (size_t f = 0; f < buffers.size(); ++f) {
            if ((isNull[columnOf[f]] || numberOf[f] >= held) && !isBoolean[f]) {
                row << QString();
                continue;
            }
            const int n = std::min<int>(lengths[f], int(size));
            QString value = n > 0 ? QString::fromUtf8(buffers[f].data(), n) : QStringLiteral("");
            // A fixed-width text is padded to its width.
            if (isFixedText[f]) {
                qsizetype end = value.size();
                while (end > 0 && (value[end - 1] == QLatin1Char(' ') || value[end - 1] == QChar(0)))
                    --end;
                value.truncate(end);
            }
            row << value;
        }
        out.rows.push_back(std::move(row));
    };
    // In table order, as the check found the rows.
    guint32 held = 0;
    for (const jet::RowPlace& at : places) {
        if (at.page != held || held == 0) {
            if (mdb_read_pg(mdb, at.page) != ssize_t(mdb->fmt->pg_size))
                unreadable();
            held = at.page;
        }
        take(at.row);
    }
    // libmdb passes over pages it cannot read: a file cut short would give
    // fewer rows than the table says it holds, without a word.
    if (qsizetype(t.def->num_rows) > out.rows.size())
        throw DbError(QStringLiteral("Таблицата %1 е непълна: прочетени са %2 от %3 реда. Файлът е повреден или непълен")
                          .arg(out.name)
                          .arg(out.rows.size())
                          .arg(t.def->num_rows),
                      shown(d->path));
    return out;
}

} // namespace tav::db
