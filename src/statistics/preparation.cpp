/*
 * Builds the work tables behind the period reports. Each Fill function reads treatments from the
 * main database on a connection scoped to a block, then opens the temp database and, in one
 * transaction, writes its table through Inserter. countActivities serves both the fund summary and
 * the specification, which differ only in whether class 103 is counted and which columns they
 * write. RecodeFillingActivities changes the main Help table itself. SumMaterialConsumption works
 * on the quantities TempMater already holds, as FillTempMater leaves them, and writes the sums
 * back by rowid.
 */
#include "statistics/preparation.h"

#include "db/database.h"
#include "db/values.h"
#include "services/hourglass.h"
#include "statistics/activities.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <array>

namespace tav::statistics {

namespace {

// The doctor's treatments of the period, by date, code and entry. The work
// list orders the codes of a day without regard to case, as the old engine
// did; the counts, which do not depend on the order, keep the quicker binary one.
db::Rows doctorsTreatments(db::Connection& c, const QDate& first, const QDate& last, const QString& doctorCode,
                           const QString& extra, bool caseless)
{
    // %1 appends extra selected columns after KodHelp, and %2 puts the collation on the code's
    // sort key only. RecID breaks ties, so rows of one day and code come in entry order and the
    // result order is repeatable.
    return c.query(QStringLiteral("SELECT h.EGN, h.Data, h.KodHelp%1 FROM Help h"
                                  " WHERE h.Data BETWEEN ? AND ? AND h.KodMedic = ?"
                                  " ORDER BY h.Data, h.KodHelp%2, h.RecID")
                       .arg(extra, caseless ? QStringLiteral(" COLLATE UNOCASE") : QString()),
                   {first, last, doctorCode});
}

// Rows written through one prepared statement.
class Inserter {
public:
    // Builds INSERT INTO table (f1,f2,...) VALUES (?,?,...) with one mark per field, names quoted;
    // fields {"Kod","Name"} give two marks. A statement that fails to prepare throws here, before
    // any add.
    Inserter(db::Connection& c, const QString& table, const QStringList& fields) : q_(c.raw())
    {
        QStringList names, marks;
        for (const QString& f : fields) {
            names << db::quoteName(f);
            marks << QStringLiteral("?");
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(db::quoteName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (!q_.prepare(sql))
            throw db::DbError(QStringLiteral("Грешка в заявка към базата данни"), q_.lastError().text());
    }
    // Values are bound by position, so the list must follow the field order given to the
    // constructor. The error prefers the database's own text and falls back to the general text
    // when that is empty.
    void add(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            q_.bindValue(i, values[i]);
        if (!q_.exec())
            throw db::DbError(QStringLiteral("Грешка при запис във временната база данни"),
                              q_.lastError().databaseText().isEmpty() ? q_.lastError().text()
                                                                      : q_.lastError().databaseText());
    }

private:
    // Prepared on the raw handle of the connection passed to the constructor.
    QSqlQuery q_;
};

// Every caller may pass an empty Progress; nothing is called then.
void report(const Progress& progress, int position, int rows)
{
    if (progress)
        progress(position, rows);
}

// Twelve counters: class by group (0 under 18, 1 over 18).
struct Counts {
    // Indexed by the class's enum value, then by 0 (under 18) or 1 (over 18). The {} zero-fills
    // it, so a class never met reads 0; enum values must stay below 8.
    std::array<std::array<int, 2>, 8> n{};
    int& at(ActivityClass c, bool over18) { return n[size_t(c)][over18 ? 1 : 0]; }
    int get(ActivityClass c, bool over18) const { return n[size_t(c)][over18 ? 1 : 0]; }
};

// Rows without an EGN have no age group: left out, and named when their
// class is one the report counts (`with103`: the specification's 103 too).
Counts countActivities(const QDate& first, const QDate& last, const QString& doctorCode, const Progress& progress,
                       bool with103, QVector<LeftOutRow>* leftOut, int* rowsRead)
{
    // None is never counted; C103 is counted only when with103 is set, as for the specification.
    const auto counted = [with103](ActivityClass cls) {
        return cls != ActivityClass::None && (with103 || cls != ActivityClass::C103);
    };
    db::Connection c = db::Connection::main();
    // No extra columns and binary order, since the counts do not depend on order.
    const db::Rows rows = doctorsTreatments(c, first, last, doctorCode, QString(), false);
    Counts counts;
    bool withoutEgn = false;
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        report(progress, i + 1, n);
        const db::Row& r = rows[i];
        const ActivityClass cls = activityClass(r.text(QStringLiteral("KodHelp")));
        // Uncounted classes are skipped before the EGN test, so a blank-EGN row of such a class
        // neither counts nor sets withoutEgn.
        if (!counted(cls))
            continue;
        const QString egn = r.text(QStringLiteral("EGN"));
        if (isBlankEgn(egn)) {
            withoutEgn = true;
            continue;
        }
        // The age group is taken at the visit's date, not today.
        ++counts.at(cls, IsOver18ForCounts(egn, dateFromIso(r.value(QStringLiteral("Data")))));
    }
    // Rare: their sheet numbers are read only when there are such rows.
    if (withoutEgn && leftOut) {
        // A second query over the same period and doctor selects only blank-EGN rows. The class
        // filter is applied again in the loop because the SQL cannot call activityClass.
        const db::Rows without = c.query(QStringLiteral("SELECT Data, KodHelp, ListID FROM Help"
                                                        " WHERE Data BETWEEN ? AND ? AND KodMedic = ? AND %1"
                                                        " ORDER BY Data, KodHelp, RecID")
                                             .arg(blankEgnSql(QStringLiteral("EGN"))),
                                         {first, last, doctorCode});
        for (const db::Row& r : without) {
            const QString code = r.text(QStringLiteral("KodHelp"));
            if (counted(activityClass(code)))
                leftOut->push_back({dateFromIso(r.value(QStringLiteral("Data"))), code, r.text(QStringLiteral("ListID"))});
        }
    }
    *rowsRead = n;
    return counts;
}

} // namespace

int FillTempWork(const QDate& first, const QDate& last, const QString& doctorCode, const Progress& progress)
{
    db::Rows rows;
    {
        db::Connection c = db::Connection::main();
        // The name is a correlated subquery: the first Pacients row for the EGN by RecID, or NULL
        // when there is none. The main connection closes at the block's end, before the temp one
        // opens.
        rows = doctorsTreatments(c, first, last, doctorCode,
                                 QStringLiteral(", (SELECT p.Names FROM Pacients p WHERE p.EGN = h.EGN"
                                                " ORDER BY p.RecID LIMIT 1) AS Names"),
                                 true);
    }
    // One output row per EGN, gathered across all of that patient's treatments.
    struct Line {
        QVariant data;
        QString egn;
        QString name;
        QString age;
        QStringList codes;
        int minutes = 0;
    };
    QVector<Line> lines;
    // Maps an EGN to its index in lines, so lines keeps first-occurrence order while later rows
    // add to the existing line.
    QHash<QString, int> byEgn;
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        report(progress, i + 1, n);
        const db::Row& r = rows[i];
        const QString egn = r.text(QStringLiteral("EGN"));
        if (isBlankEgn(egn))
            continue;
        const QString code = r.text(QStringLiteral("KodHelp"));
        auto it = byEgn.find(egn);
        if (it == byEgn.end()) {
            Line line;
            line.data = r.value(QStringLiteral("Data"));
            line.egn = egn;
            line.name = r.text(QStringLiteral("Names"));
            if (const auto birth = BirthDateFromEGN(egn))
                line.age = QString::number(dateFromIso(line.data).year() - birth->year());
            it = byEgn.insert(egn, int(lines.size()));
            lines.push_back(line);
        }
        Line& line = lines[*it];
        // An empty code adds nothing to the list but still goes to ActivityMinutes.
        if (!code.isEmpty())
            line.codes << code;
        line.minutes += ActivityMinutes(code);
    }

    db::Connection t = db::Connection::temp();
    db::Transaction tx(t);
    // Emptied first, inside the same transaction, so the table holds only this period's lines.
    t.exec(QStringLiteral("DELETE FROM TempWork"));
    Inserter insert(t, QStringLiteral("TempWork"), {"Data", "Name1", "EGN", "Godini", "KodHelp", "Time"});
    for (const Line& line : lines)
        insert.add({line.data, nullIfEmpty(line.name), line.egn, nullIfEmpty(line.age),
                    nullIfEmpty(line.codes.join(QLatin1Char(','))), line.minutes});
    tx.commit();
    // Counts every row read, including blank-EGN rows that made no line.
    return n;
}

int FillTempZOKC(const QDate& first, const QDate& last, const QString& doctorCode, const Progress& progress,
                 QVector<LeftOutRow>* leftOut)
{
    int n = 0;
    // with103 is false: the fund summary has no 103 column.
    const Counts counts = countActivities(first, last, doctorCode, progress, false, leftOut, &n);
    // Same order as the Kod_ fields given to the Inserter below.
    static const ActivityClass columns[] = {ActivityClass::C101, ActivityClass::C301, ActivityClass::C332,
                                            ActivityClass::C333, ActivityClass::C508, ActivityClass::C509};
    db::Connection t = db::Connection::temp();
    db::Transaction tx(t);
    t.exec(QStringLiteral("DELETE FROM TempZOKC"));
    Inserter insert(t, QStringLiteral("TempZOKC"),
                    {"Godini", "Kod_101", "Kod_301", "Kod_332", "Kod_333", "Kod_508", "Kod_509"});
    // Two rows, under 18 first; each is its label followed by the six counts.
    for (const bool over18 : {false, true}) {
        QVariantList values{over18 ? kOver18 : kUnder18};
        for (ActivityClass c : columns)
            values << counts.get(c, over18);
        insert.add(values);
    }
    tx.commit();
    return n;
}

int FillTempSpec(const QDate& first, const QDate& last, const QString& doctorCode, const Progress& progress,
                 QVector<LeftOutRow>* leftOut)
{
    int n = 0;
    const Counts counts = countActivities(first, last, doctorCode, progress, true, leftOut, &n);
    using C = ActivityClass;
    // Field names ending in 12 take the over-18 count and those ending in 11 the under-18 count.
    // There are eleven fields, written as one row.
    const struct {
        const char* field;
        ActivityClass cls;
        bool over18;
    } fields[] = {
        {"F10112", C::C101, true},  {"F10312", C::C103, true},  {"F30112", C::C301, true},
        {"F50912", C::C509, true},  {"F10111", C::C101, false}, {"F10311", C::C103, false},
        {"F30111", C::C301, false}, {"F33211", C::C332, false}, {"F33311", C::C333, false},
        {"F50811", C::C508, false}, {"F50911", C::C509, false},
    };
    QStringList names;
    QVariantList values;
    for (const auto& f : fields) {
        names << QString::fromLatin1(f.field);
        values << counts.get(f.cls, f.over18);
    }
    db::Connection t = db::Connection::temp();
    db::Transaction tx(t);
    t.exec(QStringLiteral("DELETE FROM TempSpec"));
    // A single row, so a temporary Inserter suffices.
    Inserter(t, QStringLiteral("TempSpec"), names).add(values);
    tx.commit();
    return n;
}

QString leftOutMessage(const QVector<LeftOutRow>& rows)
{
    constexpr int kShown = 15;
    QStringList lines{QStringLiteral("Не са включени в отчета:")};
    // At most 15 rows are listed; 20 rows give 15 lines plus "... и още 5".
    for (int i = 0; i < rows.size() && i < kShown; ++i) {
        const LeftOutRow& r = rows[i];
        // A blank sheet number is replaced by fixed text, and the date is shown as day.month.year.
        lines << QStringLiteral("ЕГН (без ЕГН), лист %1, %2, код %3")
                     .arg(isBlankSheetNo(r.listId) ? QStringLiteral("(без номер)") : r.listId,
                          toDDMMYYYY(r.date), r.code);
    }
    if (rows.size() > kShown)
        lines << QStringLiteral("... и още %1").arg(rows.size() - kShown);
    // Joined with '\r', the line break the other messages use.
    return lines.join(QLatin1Char('\r'));
}

int RecodeFillingActivities()
{
    Hourglass wait;
    db::Connection c = db::Connection::main();
    // The first run rewrites most of the table's pages: they stay in memory
    // until the commit rather than spill to the file one by one.
    c.exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    // One transaction around the whole update, so the pages held by cache_spill = OFF are written
    // at the commit.
    db::Transaction tx(c);
    // The texts are compared exactly, whatever collation the column has.
    const int changed = c.exec(QStringLiteral("UPDATE Help SET Schet = 1,"
                                              " KodHelp = CASE WHEN TextHelp = ? COLLATE BINARY THEN ?"
                                              " WHEN TextHelp = ? COLLATE BINARY THEN ? ELSE KodHelp END"
                                              " WHERE KodHelp = '301' OR Schet = 0"),
                               {kAmalgamText, kAmalgamCode, kCompositeText, kCompositeCode});
    tx.commit();
    return changed;
}

void FillTempMater()
{
    Hourglass wait;
    db::Rows materials;
    {
        db::Connection r = db::Connection::reference();
        // Read in catalogue order; the reference connection closes at the block's end.
        materials = r.query(QStringLiteral("SELECT Kod, Name, Kol, Ed FROM Mater ORDER BY RecID"));
    }
    db::Connection t = db::Connection::temp();
    db::Transaction tx(t);
    Inserter insert(t, QStringLiteral("TempMater"), {"Kod", "Name", "Kol", "Ed"});
    for (const db::Row& m : materials)
        insert.add({m.value(0), m.value(1), m.value(2), m.value(3)});
    tx.commit();
}

int SumMaterialConsumption(const QDate& first, const QDate& last, const Progress& progress)
{
    // Treatments counted by code: a norm is read once per code.
    db::Rows codes;
    {
        db::Connection c = db::Connection::main();
        // Grouping by code means each norm is read once per code. Ordering by each code's earliest
        // date makes the progress positions advance roughly by date.
        codes = c.query(QStringLiteral("SELECT KodHelp, count(*) AS N FROM Help WHERE Data BETWEEN ? AND ?"
                                       " GROUP BY KodHelp ORDER BY min(Data), KodHelp"),
                        {first, last});
    }
    int total = 0;
    for (const db::Row& r : codes)
        total += r.toInt(QStringLiteral("N"));

    db::Connection t = db::Connection::temp();
    db::Transaction tx(t);
    // The rowid of each material is kept so each quantity is written back to its own row; index i
    // follows rowid order.
    const db::Rows materials = t.query(QStringLiteral("SELECT rowid AS Pos, Kol FROM TempMater ORDER BY rowid"));
    QVector<QVariant> kol;   // a null quantity stays null
    for (const db::Row& m : materials)
        kol << m.value(QStringLiteral("Kol"));

    // With no treatments or no materials the norm lookups are skipped, but the update below still
    // runs.
    if (total > 0 && !materials.isEmpty()) {
        db::Connection ref = db::Connection::reference();
        int position = 0;
        for (const db::Row& r : codes) {
            const int times = r.toInt(QStringLiteral("N"));
            const QVariant code = r.value(QStringLiteral("KodHelp"));
            // Positions add up the code counts, so the last report reaches total.
            position += times;
            // "301а" finds the norms of "301А", as in the old engine.
            const db::Row norm = code.isNull() ? db::Row()
                                               : ref.first(QStringLiteral("SELECT * FROM RazhNorm WHERE KodHelp = ?"
                                                                          " COLLATE UNOCASE ORDER BY RecID LIMIT 1"),
                                                           {code});
            // A null code or a code without a norm row gives an empty Row and adds nothing.
            if (!norm.names().isEmpty()) {
                for (int i = 0; i < kol.size(); ++i) {
                    // Material i reads column "{i+1}M" by its position in TempMater, not by its
                    // Kod; the third material reads "3M".
                    const QString column = QString::number(i + 1) + QLatin1Char('M');
                    // A quantity already null stays null.
                    if (!norm.contains(column) || kol[i].isNull())
                        continue;
                    const QVariant v = norm.value(column);
                    // A null norm value makes the quantity a null double, which the check above
                    // then keeps null. Otherwise, Kol 10 with a code seen 3 times and norm 0.5
                    // gives 11.5.
                    kol[i] = v.isNull() ? QVariant(QMetaType::fromType<double>())
                                        : QVariant(kol[i].toDouble() + times * v.toDouble());
                }
            }
            report(progress, position, total);
        }
    }

    QSqlQuery update(t.raw());
    update.prepare(QStringLiteral("UPDATE TempMater SET Kol = ? WHERE rowid = ?"));
    for (int i = 0; i < materials.size(); ++i) {
        // Every material is written back, changed or not.
        update.bindValue(0, kol[i]);
        update.bindValue(1, materials[i].value(QStringLiteral("Pos")));
        if (!update.exec())
            throw db::DbError(QStringLiteral("Грешка при запис във временната база данни"), update.lastError().text());
    }
    tx.commit();
    // Counts all treatment rows of the period, for every doctor.
    return total;
}

} // namespace tav::statistics
