/*
 * Reads the fund's patients export from a SQLite or Jet file into five tables of text rows and
 * adds its patients to the main database. readZokcExport goes by the file's first bytes: SQLite
 * files go through SqliteSource, Jet files through readZokcThroughReader, and readZokcJetExport
 * reads a Jet file through JetSource. Both sources pass through readFrom, which checks every table
 * and field, then the field definitions, before anything is read. importZokcPatients joins the
 * patients to address, eknm, s_code and st_code by key and, in one transaction, inserts missing
 * patients, charts and a first examination. ImportZOKCPatients runs the whole for the user and
 * reports each failure.
 */
#include "patients/zokcimport.h"

#include "patients/zokcreader.h"

#include "db/database.h"
#include "db/jetfile.h"
#include "db/paths.h"
#include "db/statement.h"
#include "db/values.h"
#include "db/wholecheck.h"
#include "patients/prompts.h"
#include "services/dialogs.h"
#include "services/globals.h"
#include "services/hourglass.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>

namespace tav::patients {

// readFrom keeps this order in the rows it reads, and the P_ positions index them, so the list and
// the enum must change together.
const QStringList& zokcPatientsFields()
{
    static const QStringList f{"IDNUMBER", "NAME1", "NAME2", "NAME3", "POL", "BIRTHDATE", "DATEREG", "HIMNUMBER", "RECBOOK"};
    return f;
}

// Matched by position to the A_ enum, like the patients fields to P_.
const QStringList& zokcAddressFields()
{
    static const QStringList f{"IDNUMBER", "POSTCODE", "STREET1", "STREET2", "NOMSTRT", "NOMBLOK",
                               "VHOD", "ETAG", "APART", "TOWNVILLAG", "TELEFON", "FAX"};
    return f;
}

// Matched by position to the E_ enum.
const QStringList& zokcEknmFields()
{
    static const QStringList f{"TOWNVILLAG", "DISTRICTCO", "HRCODE", "KIND", "TOWNVILLA2", "MUNICIPALI"};
    return f;
}

// Field 0 is the key the municipality code is looked up by; field 1 is the name taken.
const QStringList& zokcCodeFields()
{
    static const QStringList f{"CODE", "NAME"};
    return f;
}

// Field 0 is the key the district code is looked up by; field 1 is the name taken.
const QStringList& zokcDistrictFields()
{
    static const QStringList f{"TYPE", "NAME"};
    return f;
}

namespace {

// Positions of the values in the rows read.
enum PatientsField { P_ID, P_NAME1, P_NAME2, P_NAME3, P_POL, P_BIRTH, P_REG, P_HIM, P_REC };
// Each enum follows its field list position for position: A_ follows zokcAddressFields and E_
// follows zokcEknmFields.
enum AddressField { A_ID, A_POST, A_STREET1, A_STREET2, A_NOMSTRT, A_NOMBLOK, A_VHOD, A_ETAG, A_APART, A_TOWN, A_TEL, A_FAX };
enum EknmField { E_TOWN, E_DISTRICT, E_HR, E_KIND, E_NAME, E_MUNI };

// The file is named this way in messages, whatever case its name is stored in.
const QString kFileShownAs = QStringLiteral("temp.mdb");
// Windows-1251, in which the fund's Jet 3 files keep their text.
constexpr char kFundCharset[] = "CP1251";

QString folderOf(const QString& path)
{
    // Without a path, the program's folder is shown.
    return QDir::toNativeSeparators(path.isEmpty() ? ProgramFolder : QFileInfo(path).absolutePath());
}

db::DbError damaged(const QString& path, const QString& detail = {})
{
    return zokcDamaged(path, detail);
}

// The two kinds of file the export arrives in, behind one face.
class Source {
public:
    virtual ~Source() = default;
    // The stored name, matched without regard to case; empty when absent.
    virtual QString findTable(const QString& name) = 0;
    // The names as stored; readFrom matches the wanted fields against them without regard to case.
    virtual QStringList fieldNames(const QString& table) = 0;
    // Fields read whose definition cannot hold or reach their values, one
    // line each.
    virtual QStringList fieldFaults(const QString& /*table*/, const QStringList& /*storedFields*/) { return {}; }
    // One list of text values per row, in the order of fields.
    virtual ExportTable read(const QString& table, const QStringList& fields) = 0;
};

// Errors of the engine name the export, so that they are not taken for
// the practice's own database.
class SqliteSource : public Source {
public:
    explicit SqliteSource(const QString& path) : path_(path)
    {
        qint64 pageSize = 0;
        guarded([&] {
            // Opening and the page size read run inside guarded, so their errors are reported
            // against the export.
            c_ = std::make_unique<db::Connection>(path, db::OpenMode::ReadOnly);
            pageSize = c_->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        });
        // A copy cut inside its last page reads that page's cut values as
        // zeros, and the engine reads such a page without a word.
        const qint64 size = QFileInfo(path).size();
        // Example: 10000 bytes with 4096-byte pages leaves 1808 bytes over and is damaged. A page
        // size of zero or one that cannot be read is damaged as well.
        if (pageSize <= 0 || size % pageSize != 0)
            throw damaged(path_, QStringLiteral("Файлът е непълен: %1 байта не са цял брой страници по %2 байта")
                                     .arg(size)
                                     .arg(pageSize));
        // Every page and record, as an archive is checked before a restore.
        if (const QString problem = db::wholeFileProblem(path); !problem.isEmpty())
            throw damaged(path_, problem);
        guarded([&] {
            // The table names are read once here and searched by findTable.
            for (const db::Row& r : c_->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
                tables_ << r.text(QStringLiteral("name"));
        });
    }
    QString findTable(const QString& name) override
    {
        for (const QString& t : tables_)
            if (t.compare(name, Qt::CaseInsensitive) == 0)
                return t;
        return {};
    }
    QStringList fieldNames(const QString& table) override
    {
        QStringList names;
        guarded([&] {
            for (const db::Row& r : c_->query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
                names << r.text(QStringLiteral("name"));
        });
        return names;
    }
    ExportTable read(const QString& table, const QStringList& fields) override
    {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << db::quoteName(f);
        ExportTable out;
        out.name = table;
        db::Rows rows;
        guarded([&] {
            // ORDER BY rowid keeps the stored order, which decides the row firstRowByKey takes for
            // a key.
            rows = c_->query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                 .arg(quoted.join(QLatin1Char(',')), db::quoteName(table)));
        });
        out.rows.reserve(rows.size());
        for (const db::Row& r : rows) {
            QStringList values;
            values.reserve(fields.size());
            // Values are taken by position, since the selected columns follow fields.
            for (int i = 0; i < fields.size(); ++i)
                values << textOf(r.value(i));
            out.rows.push_back(std::move(values));
        }
        return out;
    }

private:
    template <class F>
    void guarded(F&& work)
    {
        try {
            work();
        } catch (const db::DbError& e) {
            // The engine's damage and not-a-database errors count as a damaged export; any other
            // error is reported as unreadable under the shown name, with the engine's user text.
            if (e.message() == db::kMsgDamaged || e.message() == db::kMsgNotADatabase)
                throw damaged(path_, e.engineText());
            throw db::DbError(QStringLiteral("Файлът %1 в папката %2 не може да бъде прочетен").arg(kFileShownAs, folderOf(path_)),
                              e.userText());
        }
    }

    QString path_;
    std::unique_ptr<db::Connection> c_;
    QStringList tables_;
};

// Whatever libmdb says of the file, the file is damaged: the checks of the
// export's own layout are made above it.
class JetSource : public Source {
public:
    explicit JetSource(const QString& path) : path_(path)
    {
        try {
            jet_ = std::make_unique<db::JetFile>(path);
        } catch (const db::DbError& e) {
            // Any failure to open the file counts as damage.
            throw damaged(path_, e.message());
        }
    }
    QString findTable(const QString& name) override { return jet_->findTable(name); }
    QStringList fieldNames(const QString& table) override
    {
        try {
            QStringList names;
            for (const db::JetColumn& c : columnsOf(table))
                names << c.name;
            return names;
        } catch (const db::DbError& e) {
            throw damaged(path_, e.message());
        }
    }
    // A damaged column definition reads a GUID, a number or a date's bits
    // as the EGN or the names, another column's value, another place of the
    // row or another column's Null. Every field read is of a kind the fund
    // writes (text, the dates and POL a number; each also as text, a text
    // also as a memo), and its definition agrees with its table's.
    QStringList fieldFaults(const QString& table, const QStringList& storedFields) override
    {
        // Dates and POL accept other kinds only in the patients table; the same names elsewhere
        // must be text or memo.
        const bool patients = table.compare(QLatin1String("patients"), Qt::CaseInsensitive) == 0;
        QStringList faults;
        for (const db::JetColumn& c : columnsOf(table)) {
            // Only the fields being read are checked.
            if (!storedFields.contains(c.name))
                continue;
            const auto is = [&c](const char* field) { return c.name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0; };
            const bool date = patients && (is("BIRTHDATE") || is("DATEREG"));
            const bool number = patients && is("POL");
            const bool fits = date ? c.type == db::JetType::DateTime || c.type == db::JetType::Text
                : number           ? c.type == db::JetType::Number || c.type == db::JetType::Text
                                   : c.type == db::JetType::Text || c.type == db::JetType::Memo;
            // A wrong kind is reported with the kind found and the kinds allowed. The column's own
            // fault is reported only when the kind fits, so each field gives at most one line.
            if (!fits)
                faults << QStringLiteral("Полето %1 в таблица %2 е от вида „%3“ вместо %4")
                              .arg(c.name, table, db::jetTypeName(c.type),
                                   date     ? QStringLiteral("дата или текст")
                                   : number ? QStringLiteral("число или текст")
                                            : QStringLiteral("текст"));
            else if (!c.fault.isEmpty())
                faults << c.fault;
        }
        return faults;
    }
    ExportTable read(const QString& table, const QStringList& fields) override
    {
        db::JetTable t;
        try {
            t = jet_->read(table, fields);
        } catch (const db::DbError& e) {
            throw damaged(path_, e.message());
        }
        return ExportTable{t.name, std::move(t.rows)};
    }

private:
    // Each table's column definitions are read once and kept, since fieldNames and fieldFaults
    // both ask for them.
    const QVector<db::JetColumn>& columnsOf(const QString& table)
    {
        auto it = columns_.find(table);
        if (it == columns_.end())
            it = columns_.insert(table, jet_->columns(table));
        return *it;
    }

    QString path_;
    std::unique_ptr<db::JetFile> jet_;
    QHash<QString, QVector<db::JetColumn>> columns_;
};

QString findField(const QStringList& names, const QString& field)
{
    // Returns the stored spelling, which read then uses; empty when absent.
    for (const QString& n : names)
        if (n.compare(field, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

bool isBlank(const QString& s)
{
    return trimBlanks(s).isEmpty();
}

// A date of the export: YYYY-MM-DD, with or without a time after it.
std::optional<QDate> exportDate(const QString& text)
{
    const QString t = trimBlanks(text);
    // Example: "2001-03-15 00:00:00" gives 2001-03-15, while "2001-03-15X" and the ten-character
    // "15.03.2001" give nullopt.
    if (t.size() < 10)
        return std::nullopt;
    if (t.size() > 10 && t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T'))
        return std::nullopt;
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Keys are compared as the fund's database compared them: without regard to
// case. The first row of a key wins.
QHash<QString, int> firstRowByKey(const ExportTable& t, int keyField)
{
    QHash<QString, int> index;
    index.reserve(t.rows.size());
    for (int i = 0; i < t.rows.size(); ++i) {
        // A row shorter than the key field gives an empty key, which lookup never asks for.
        const QString key = t.rows[i].value(keyField).toCaseFolded();
        if (!index.contains(key))
            index.insert(key, i);
    }
    return index;
}

const QStringList* lookup(const ExportTable& t, const QHash<QString, int>& index, const QString& key)
{
    // An empty key never matches, even though firstRowByKey may have indexed one.
    if (key.isEmpty())
        return nullptr;
    const auto it = index.constFind(key.toCaseFolded());
    return it == index.constEnd() ? nullptr : &t.rows[*it];
}

// A value used only when it is not blank, as it stands.
QString optional(const QStringList& row, int field)
{
    const QString v = row.value(field);
    // A non-blank value is kept untrimmed.
    return isBlank(v) ? QString() : v;
}

QString buildAddress(const QStringList& a)
{
    // Trace: STREET2 "ул.", STREET1 "Витоша", NOMSTRT "5 ", APART "12" give "ул. Витоша №5
    // ,ап.12". STREET1 and STREET2 are not trimmed; the numbered parts are.
    QString adres = a.value(A_STREET1);
    if (!isBlank(a.value(A_STREET2)))
        adres = a.value(A_STREET2) + QLatin1Char(' ') + adres;
    const struct {
        int field;
        const char* lead;
    } parts[] = {{A_NOMSTRT, " №"}, {A_NOMBLOK, " бл."}, {A_VHOD, ", вх."}, {A_ETAG, ", ет."}, {A_APART, " ,ап."}};
    for (const auto& p : parts)
        if (!isBlank(a.value(p.field)))
            adres += QString::fromUtf8(p.lead) + trimBlanks(a.value(p.field));
    return adres;
}

QString sexOf(const QString& pol)
{
    bool ok = false;
    const double v = trimBlanks(pol).toDouble(&ok);
    // Only a value that parses as zero gives "М": "0" and "0.0" do, while blank text, other
    // numbers or text that does not parse give "Ж".
    return ok && v == 0 ? QStringLiteral("М") : QStringLiteral("Ж");
}

QSet<QString> egnsOf(db::Connection& c, const QString& sql)
{
    QSet<QString> set;
    // The EGN values as text, compared exactly by importZokcPatients.
    for (const db::Row& r : c.query(sql))
        set.insert(r.text(QStringLiteral("EGN")));
    return set;
}

} // namespace

QString findZokcExportFile(const QString& folder)
{
    const QDir dir(folder);
    // The exact name is tried first, then any file whose name differs only in case. Empty when
    // neither is found, which readZokcExport reports as no file.
    if (dir.exists(kTempFileName))
        return dir.filePath(kTempFileName);
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(kTempFileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

namespace {

// The five tables through either kind of file: everything is checked before
// anything is read, so that one message names all that is missing.
ZokcExport readFrom(Source& source, const QString& path)
{
    ZokcExport data;
    data.path = path;
    // Binds each table's name to its field list and its output in data; stored and storedFields
    // collect the names as spelled in the file.
    struct Wanted {
        const char* table;
        const QStringList& fields;
        ExportTable& out;
        QString stored;
        QStringList storedFields;
    };
    Wanted wanted[] = {
        {"patients", zokcPatientsFields(), data.patients, {}, {}},
        {"address", zokcAddressFields(), data.address, {}, {}},
        {"eknm", zokcEknmFields(), data.eknm, {}, {}},
        {"s_code", zokcCodeFields(), data.sCode, {}, {}},
        {"st_code", zokcDistrictFields(), data.stCode, {}, {}},
    };
    QStringList missing;
    for (Wanted& w : wanted) {
        const QString table = QString::fromLatin1(w.table);
        w.stored = source.findTable(table);
        if (w.stored.isEmpty()) {
            missing << QStringLiteral("таблица %1").arg(table);
            continue;
        }
        const QStringList names = source.fieldNames(w.stored);
        for (const QString& f : w.fields) {
            const QString stored = findField(names, f);
            if (stored.isEmpty())
                missing << QStringLiteral("поле %1 в таблица %2").arg(f, w.stored);
            // An empty name keeps its place so storedFields stays aligned with the field list and
            // the enums; any missing field stops the read below.
            w.storedFields << stored;
        }
    }
    // Missing tables and fields are all named in one message, with the file's placement.
    if (!missing.isEmpty())
        throw db::DbError(kMsgZokcNotTheExport, QStringLiteral("Липсва: ") + missing.join(QStringLiteral(", "))
                                                    + QLatin1Char('\r') + zokcPlacement(folderOf(path)));
    QStringList faults;
    // Every table's definition faults are gathered before one is read.
    for (Wanted& w : wanted)
        faults << source.fieldFaults(w.stored, w.storedFields);
    if (!faults.isEmpty())
        throw damaged(path, faults.join(QLatin1Char('\r')));
    for (Wanted& w : wanted)
        w.out = source.read(w.stored, w.storedFields);
    return data;
}

} // namespace

db::DbError zokcDamaged(const QString& path, const QString& detail)
{
    const QString placement = zokcPlacement(folderOf(path));
    // The detail comes first, then the placement, separated by \r; without a detail only the
    // placement is given.
    return db::DbError(kMsgZokcDamaged, detail.isEmpty() ? placement : detail + QLatin1Char('\r') + placement);
}

QString zokcPlacement(const QString& folder)
{
    return QStringLiteral("Запишете файла с пациентите, получен от ЗОКС, с името temp.mdb в папката на програмата:\r%1")
        .arg(folder);
}

ZokcExport readZokcJetExport(const QString& path)
{
    // Jet 3 keeps no reliable record of its text's code page: a file made
    // under the general sort order names 1252 while its bytes are those of
    // the Bulgarian Windows that wrote them. libmdb takes the character set
    // from the environment, and hands the text on in UTF-8 unless told
    // otherwise there.
    qputenv("MDB_JET3_CHARSET", kFundCharset);
    qunsetenv("MDBICONV");
    // The settings are in place before JetSource opens the file.
    JetSource source(path);
    return readFrom(source, path);
}

ZokcExport readZokcExport(const QString& path)
{
    // An empty path is what findZokcExportFile gives when no file matches.
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw db::DbError(kMsgZokcNoFile, zokcPlacement(folderOf(path)));
    // A FIFO or a device would block the first read for good.
    if (!QFileInfo(path).isFile())
        throw db::DbError(QStringLiteral("temp.mdb в папката на програмата не е обикновен файл"),
                          zokcPlacement(folderOf(path)));
    QByteArray head;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw db::DbError(QStringLiteral("Файлът %1 в папката %2 не може да бъде прочетен").arg(kFileShownAs, folderOf(path)),
                              f.errorString());
        // The file is closed at the end of this block, before a source opens it.
        head = f.read(20);
    }
    // The text every SQLite database file begins with.
    if (head.startsWith(QByteArrayLiteral("SQLite format 3"))) {
        SqliteSource source(path);
        return readFrom(source, path);
    }
    // Jet files go through readZokcThroughReader here, not through JetSource.
    if (db::isJetFile(path))
        return readZokcThroughReader(path);
    throw db::DbError(QStringLiteral("Файлът %1 не е база данни на Jet или SQLite").arg(kFileShownAs),
                      zokcPlacement(folderOf(path)));
}

ZokcImportResult importZokcPatients(const ZokcExport& data, const QString& doctorCode,
                                    const std::function<void(int)>& progress)
{
    // Address rows are keyed by IDNUMBER, eknm by TOWNVILLAG, and s_code and st_code by their
    // field 0.
    const QHash<QString, int> addressIndex = firstRowByKey(data.address, A_ID);
    const QHash<QString, int> eknmIndex = firstRowByKey(data.eknm, E_TOWN);
    const QHash<QString, int> municipalityIndex = firstRowByKey(data.sCode, 0);
    const QHash<QString, int> districtIndex = firstRowByKey(data.stCode, 0);

    ZokcImportResult result;
    // Counts every row, skipped ones included.
    result.rows = int(data.patients.rows.size());

    db::Connection c = db::Connection::main();
    db::keepPagesInMemory(c);
    // Nothing is committed until every row is done.
    db::Transaction t(c);
    // The register's EGNs are compared exactly: keys of digits.
    QSet<QString> patients = egnsOf(c, QStringLiteral("SELECT EGN FROM Pacients"));
    QSet<QString> charts = egnsOf(c, QStringLiteral("SELECT EGN FROM Dental"));
    QSet<QString> treated = egnsOf(c, QStringLiteral("SELECT DISTINCT EGN FROM Help WHERE EGN IS NOT NULL"));
    // Each added patient takes the next IDName after the largest stored, starting at 1 on an empty
    // table.
    int counter = c.scalar(QStringLiteral("SELECT COALESCE(MAX(IDName), 0) FROM Pacients")).toInt();

    db::Statement addPatient(c, QStringLiteral(
        "INSERT INTO Pacients (EGN, Names, DataB, Pol, DataR, ZBook, RBook, PKod, Tawn, Adres, DTel, STel,"
        " Obsh, Obl, RZOK, ZR, LKod, IDName) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    db::Statement addChart(c, QStringLiteral("INSERT INTO Dental (EGN) VALUES (?)"));
    db::Statement addExamination(c, QStringLiteral(
        "INSERT INTO Help (EGN, Data, Help, KodHelp, ZK, KodMedic) VALUES (?, ?, 'Преглед', '101', 1, ?)"));
    const QVariant owner = nullIfEmpty(doctorCode);

    for (int i = 0; i < data.patients.rows.size(); ++i) {
        // Reports positions 1 to the row count.
        if (progress)
            progress(i + 1);
        const QStringList& p = data.patients.rows[i];
        const QString egn = p.value(P_ID);
        const std::optional<QDate> birth = exportDate(p.value(P_BIRTH));
        const std::optional<QDate> registered = exportDate(p.value(P_REG));
        // A row without EGN, first name or either valid date adds nothing at all, not even a chart
        // or an examination.
        if (isBlankEgn(egn) || isBlank(p.value(P_NAME1)) || !birth || !registered) {
            ++result.skipped;
            continue;
        }

        // A later row with the same EGN finds it in the set, so an export listing a patient twice
        // adds them once.
        if (!patients.contains(egn)) {
            QString names = p.value(P_NAME1);
            // NAME2 and NAME3 are added trimmed, each after one space; NAME1 stays as it stands.
            for (int f : {P_NAME2, P_NAME3})
                if (!isBlank(p.value(f)))
                    names += QLatin1Char(' ') + trimBlanks(p.value(f));

            QString postCode, adres, homePhone, secondPhone, settlement, districtValue, healthRegion;
            QString municipality, district;
            if (const QStringList* a = lookup(data.address, addressIndex, egn)) {
                postCode = a->value(A_POST);
                adres = buildAddress(*a);
                homePhone = optional(*a, A_TEL);
                secondPhone = optional(*a, A_FAX);
                // Each link goes one step further: address by EGN, eknm by the town code, s_code
                // by the municipality code, st_code by the district code. A missing link leaves
                // the later fields empty.
                if (const QStringList* e = lookup(data.eknm, eknmIndex, optional(*a, A_TOWN))) {
                    // KIND and NAME are joined with no separator.
                    settlement = optional(*e, E_KIND) + optional(*e, E_NAME);
                    districtValue = e->value(E_DISTRICT);
                    healthRegion = e->value(E_HR);
                    if (const QStringList* m = lookup(data.sCode, municipalityIndex, optional(*e, E_MUNI)))
                        municipality = optional(*m, 1);
                    if (const QStringList* d = lookup(data.stCode, districtIndex, optional(*e, E_DISTRICT)))
                        district = optional(*d, 1);
                }
            }
            ++counter;
            // DataR is written day/month/year without leading zeros, so 2001-03-05 becomes
            // "5/3/2001"; the birth date goes through toDDMMYYYY.
            addPatient.exec({egn, nullIfEmpty(names), toDDMMYYYY(*birth), sexOf(p.value(P_POL)),
                             QStringLiteral("%1/%2/%3").arg(registered->day()).arg(registered->month()).arg(registered->year()),
                             nullIfEmpty(optional(p, P_HIM)), nullIfEmpty(optional(p, P_REC)),
                             nullIfEmpty(postCode), nullIfEmpty(settlement), nullIfEmpty(adres),
                             nullIfEmpty(homePhone), nullIfEmpty(secondPhone), nullIfEmpty(municipality),
                             nullIfEmpty(district), nullIfEmpty(districtValue), nullIfEmpty(healthRegion),
                             owner, counter});
            patients.insert(egn);
            ++result.added;
        }
        // Every valid row gets a chart when its EGN has none, also for patients already
        // registered.
        if (!charts.contains(egn)) {
            addChart.exec({egn});
            charts.insert(egn);
            ++result.charts;
        }
        if (!treated.contains(egn)) {
            // The examination is dated the registration date and added only when the EGN has no
            // Help row yet.
            addExamination.exec({egn, *registered, owner});
            treated.insert(egn);
            ++result.examinations;
        }
    }
    t.commit();
    return result;
}

QString zokcDoneMessage(const ZokcImportResult& r)
{
    // Reports only added and skipped rows, not charts or examinations.
    return kMsgZokcDone + QStringLiteral("\rНови пациенти: %1\rПропуснати редове: %2").arg(r.added).arg(r.skipped);
}

void ImportZOKCPatients(QWidget* owner)
{
    ZokcExport data;
    try {
        // The hourglass shows only while the file is found and read.
        Hourglass wait;
        data = readZokcExport(findZokcExportFile(ProgramFolder));
    } catch (const db::DbError& e) {
        say(e.userText() + QStringLiteral("\rНищо не е добавено."), owner);
        return;
    }
    // An export without patients is reported on its own, under the table name as stored.
    if (data.patients.rows.isEmpty()) {
        say(QStringLiteral("Във файла %1 няма нито един пациент (таблица %2 е празна).\rНищо не е добавено.")
                .arg(kFileShownAs, data.patients.name),
            owner);
        return;
    }
    ZokcImportResult result;
    try {
        ProgressWindow window(kZokcProgressLabel, int(data.patients.rows.size()), owner);
        // The window follows the position importZokcPatients reports for each row.
        result = importZokcPatients(data, CurrentDoctorCode, [&window](int position) { window.setValue(position); });
    } catch (const db::DbError& e) {
        say(e.userText() + QStringLiteral("\rНищо не е добавено."), owner);
        return;
    }
    // The export is marked only after a committed import.
    markExportImported(data.path);
    say(zokcDoneMessage(result), owner);
}

} // namespace tav::patients
