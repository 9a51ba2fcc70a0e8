/*
 * Turns the shortcuts a doctor types into full treatment rows and hands out outpatient-sheet
 * numbers. A fixed table maps each typed shortcut to a stored activity code, a diagnosis, a
 * treatment text and the code priced in CenyZK. ApplySave expands a matching row with the fund's
 * minutes and its adult or child price, then stamps EGN, doctor, ZK and ListID on every save.
 * Sheet numbers count per doctor and year, six digits zero-padded, and SheetNumberForStore keeps
 * the opened number unless only other patients hold it, checking the referral tables too.
 * RequirePatient throws, so a store calls it inside its transaction before anything is committed.
 */
#include "treatments/treatmentrecord.h"

#include "patients/egn.h"

#include <algorithm>

namespace tav::treatments {

namespace {

const QString kExam = QStringLiteral("Преглед");
const QString kAmalgam = QStringLiteral("Обт.амалгама");
const QString kComposite = QStringLiteral("Обт.хим.композ.");
const QString kExtraction = QStringLiteral("Екстракция");
// "32" and "32-1" begin with a Latin capital M, "33" is Cyrillic throughout.
const QString kMedLatinM = QStringLiteral("M") + QStringLiteral("ед.лечение");
const QString kMedCyrillic = QStringLiteral("Мед.лечение");

// The three char arguments pass through fromLatin1, so they must stay ASCII; the Cyrillic texts
// arrive already as QStrings.
TreatmentShortcut entry(const char* typed, const char* kod, const QString& help, const QString& text, const char* lookup)
{
    return {QString::fromLatin1(typed), QString::fromLatin1(kod), help, text, QString::fromLatin1(lookup)};
}

QString latin(const char* s)
{
    return QString::fromLatin1(s);
}

} // namespace

const std::array<TreatmentShortcut, kShortcutCount>& TreatmentShortcuts()
{
    // Built once on first use. Every typed value is distinct, so the order of the rows does not
    // change what FindShortcut finds. A row's lookup can differ from its stored code: "1-3" stores
    // 103 but is priced and timed as 101.
    static const std::array<TreatmentShortcut, kShortcutCount> table = {{
        entry("1", "101", kExam, QString(), "101"),
        entry("1-3", "103", kExam, QString(), "101"),
        entry("30", "301", latin("Caries profunda"), kAmalgam, "301"),
        entry("31", "301", latin("Caries profunda"), kComposite, "301"),
        entry("30-2", "301", latin("Caries media"), kAmalgam, "301"),
        entry("31-2", "301", latin("Caries media"), kComposite, "301"),
        entry("30-3", "301", latin("Caries secunda"), kAmalgam, "301"),
        entry("31-3", "301", latin("Caries secunda"), kComposite, "301"),
        entry("30-4", "301", latin("Caries superf."), kAmalgam, "301"),
        entry("31-4", "301", latin("Caries superf."), kComposite, "301"),
        entry("32", "332", latin("Pulpitis chr.ulcerosa"), kMedLatinM, "332"),
        entry("33", "333", latin("Pulpitis chr.ulcerosa"), kMedCyrillic, "333"),
        entry("32-1", "332", latin("Gangr.complicata"), kMedLatinM, "332"),
        entry("33-1", "301", latin("Gangr.complicata"), kComposite, "301"),
        entry("58-1", "508", latin("DL-Luxacio"), kExtraction, "508"),
        entry("58-2", "508", latin("Radis relicva"), kExtraction, "508"),
        entry("58", "508", latin("R.gangr."), kExtraction, "508"),
        entry("59", "509", latin("R.gangr."), kExtraction, "509"),
        entry("59-1", "509", latin("Periodontitis chr.execerbata"), kExtraction, "509"),
        entry("31-1", "301", latin("Pulpitis chr.ulcerosa"), kComposite, "301"),
        entry("30-1", "301", latin("Pulpitis chr.ulcerosa"), kAmalgam, "301"),
        entry("59-2", "509", latin("Causa protetica"), kExtraction, "509"),
        entry("59-3", "509", latin("Causa ortodontica"), kExtraction, "509"),
        entry("59-4", "509", latin("Parodontosis dentitis"), kExtraction, "509"),
    }};
    return table;
}

const TreatmentShortcut* FindShortcut(const QString& cellText)
{
    // The comparison is exact and case-sensitive after trimBlanks, with no prefix matching: "30-"
    // or "30-5" matches nothing and returns nullptr.
    const QString typed = trimBlanks(cellText);
    for (const TreatmentShortcut& s : TreatmentShortcuts())
        if (s.typed == typed)
            return &s;
    return nullptr;
}

FundEntry LookUpFund(db::Connection& c, const QString& code, const QString& egn, const QDate& onDay)
{
    FundEntry e;
    // The first CenyZK row by RecID wins when a code appears more than once. With no row, the
    // entry goes back unfound, keeping FundEntry's own defaults.
    const db::Row r = c.first(QStringLiteral("SELECT Times, CenaNad, CenaDo FROM CenyZK WHERE Kod = ? ORDER BY RecID LIMIT 1"),
                              {code});
    if (r.names().isEmpty())
        return e;
    e.found = true;
    e.minutes = r.value(QStringLiteral("Times")).toInt();
    // The age is judged on onDay, not on the current date: at or over 18 takes CenaNad, otherwise
    // CenaDo.
    const bool adult = patients::IsOver18ByEGN(egn, onDay);
    // As CenyZK holds it: no step through single precision.
    e.price = Money::fromVariant(r.value(adult ? QStringLiteral("CenaNad") : QStringLiteral("CenaDo")));
    return e;
}

SaveResult ApplySave(db::Row& row, bool isNewRow, const SaveStamp& stamp, db::Connection& c)
{
    // A matching code overwrites all five fields, even on a stored row. Example: "31" for an adult
    // gives KodHelp 301, Help "Caries profunda", the composite text and the CenaNad of 301. A
    // stored row with no match keeps its price and minutes as they are.
    SaveResult result;
    row.set(QStringLiteral("EGN"), nullIfEmpty(stamp.egn));
    // The row's code cell, whichever cell the doctor is in: a tooth "31" is no shortcut.
    if (const TreatmentShortcut* s = FindShortcut(row.text(QStringLiteral("KodHelp")))) {
        const FundEntry fund = LookUpFund(c, s->lookup, stamp.egn, stamp.today);
        result.expanded = true;
        result.minutes = fund.minutes;
        row.set(QStringLiteral("KodHelp"), s->kodHelp);
        row.set(QStringLiteral("Help"), nullIfEmpty(s->help));
        row.set(QStringLiteral("Cena"), fund.price.toDouble());
        row.set(QStringLiteral("TextHelp"), nullIfEmpty(s->textHelp));
        row.set(QStringLiteral("Times"), fund.minutes);
    } else if (isNewRow) {
        // Texts stay as typed; a new row has no price or minutes of its own.
        if (row.value(QStringLiteral("Cena")).isNull())
            row.set(QStringLiteral("Cena"), 0.0);
        if (row.value(QStringLiteral("Times")).isNull())
            row.set(QStringLiteral("Times"), 0);
    }
    // These three stamps run on every save, matched or not, so an edited stored row takes the
    // current doctor and sheet number.
    row.set(QStringLiteral("KodMedic"), nullIfEmpty(stamp.doctorCode));
    row.set(QStringLiteral("ZK"), 1);
    row.set(QStringLiteral("ListID"), nullIfEmpty(stamp.listId));
    return result;
}

bool HasActivityCode(const db::Row& row)
{
    return !trimBlanks(row.text(QStringLiteral("KodHelp"))).isEmpty();
}

// Cena, Times and EGN are not looked at. A line holding only the prefilled date, or no date,
// counts as untyped and is not worth storing.
bool IsUntypedNewRow(const db::Row& row, const QDate& prefilled)
{
    for (const char* field : {"Vid", "Help", "KodZab", "TextHelp", "KodHelp", "ListID"})
        if (!trimBlanks(row.text(QString::fromLatin1(field))).isEmpty())
            return false;
    const QVariant day = row.value(QStringLiteral("Data"));
    return day.isNull() || dateFromIso(day) == prefilled;
}

void RequirePatient(db::Connection& c, const QString& egn)
{
    // An invalid scalar means no patient row. The DbError escapes before the caller's commit, so
    // nothing of the store is kept.
    if (!c.scalar(QStringLiteral("SELECT 1 FROM Pacients WHERE EGN = ?"), {egn}).isValid())
        throw db::DbError(QStringLiteral("Пациент с ЕГН %1 вече няма в регистъра: ЕГН е коригирано или картонът е изтрит. "
                                         "Затворете прозореца и отворете пациента отново.")
                              .arg(egn));
}

QString SheetNumberText(int number)
{
    // Example: 42 becomes "000042". A number above 999999 is printed in full, wider than six
    // digits, not cut.
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

namespace {

// Whole numbers only, blanks around them allowed; the trim runs only for
// the rare text that is not plain digits. Nothing past nine digits counts,
// so the next number cannot overflow.
const QString kNumericListId = QStringLiteral("(ListID NOT GLOB '*[^0-9]*' OR trim(ListID, ' ') NOT GLOB '*[^0-9]*')"
                                              " AND CAST(ListID AS INTEGER) < 1000000000");

int highestSheetNumber(db::Connection& c, const QString& doctorCode, int year)
{
    // Only the doctor's rows dated within the year, with a numeric ListID, count. MAX over no rows
    // is null, giving 0, so the first number of a year is "000001".
    const QVariant highest = c.scalar(QStringLiteral("SELECT MAX(CAST(ListID AS INTEGER)) FROM Help"
                                                     " WHERE KodMedic = ? AND Data BETWEEN ? AND ? AND ")
                                          + kNumericListId,
                                      {doctorCode, QDate(year, 1, 1), QDate(year, 12, 31)});
    return highest.isNull() ? 0 : highest.toInt();
}

// A sheet number as a number; 0 for a text that is none.
int sheetNumberOf(const QString& listId)
{
    const QString digits = trimBlanks(listId);
    bool ok = false;
    const int n = digits.toInt(&ok);
    // The '+' check is needed because toInt accepts a leading sign. Zero, negatives and anything
    // over nine digits give 0, which SheetNumberForStore treats as having no number.
    return ok && n > 0 && n < 1000000000 && !digits.startsWith(QLatin1Char('+')) ? n : 0;
}

struct Holders {
    bool patient = false;   // the patient's own rows or referrals
    bool other = false;     // another patient's
};

// Who holds the number: the doctor's rows of the year as the number is
// counted, and the referrals of the year (they name no doctor). A row
// without an EGN is nobody's: another patient's as far as the number goes.
Holders holdersOf(db::Connection& c, const QString& doctorCode, int year, const QString& egn, int number)
{
    const QVariant from = QDate(year, 1, 1), to = QDate(year, 12, 31);
    const QVariant patient = nullIfEmpty(egn);
    // The two outer placeholders come first in the SQL text, which is why the patient is listed
    // twice at the front of params. An empty union gives null maxima, and toInt turns them into
    // false.
    QString sql = QStringLiteral("SELECT MAX(EGN IS ?), MAX(EGN IS NOT ?) FROM (SELECT EGN FROM Help"
                                 " WHERE KodMedic = ? AND Data BETWEEN ? AND ? AND CAST(ListID AS INTEGER) = ? AND ")
                  + kNumericListId;
    QVariantList params{patient, patient, doctorCode, from, to, number};
    // Each referral table adds three placeholders in its own order: from, to, number.
    for (const char* table : {"Path", "Invest", "Spec"}) {
        sql += QStringLiteral(" UNION ALL SELECT EGN FROM ") + QLatin1String(table)
               + QStringLiteral(" WHERE Data BETWEEN ? AND ? AND CAST(ListID AS INTEGER) = ? AND ") + kNumericListId;
        params << from << to << number;
    }
    sql += QLatin1Char(')');
    const db::Row r = c.first(sql, params);
    return {r.value(0).toInt() != 0, r.value(1).toInt() != 0};
}

} // namespace

QString NextSheetNumber(db::Connection& c, const QString& doctorCode, int year)
{
    return SheetNumberText(highestSheetNumber(c, doctorCode, year) + 1);
}

QString SheetNumberForStore(db::Connection& c, const QString& doctorCode, int year, const QString& egn,
                            const QString& opened)
{
    const int number = sheetNumberOf(opened);
    // The opened number stays when this patient already holds it or no one else does.
    if (number > 0) {
        const Holders h = holdersOf(c, doctorCode, year, egn, number);
        if (h.patient || !h.other)
            return opened;
    }
    // A referral names no doctor: a number past the doctor's highest may
    // still be another patient's through one.
    int next = std::max(highestSheetNumber(c, doctorCode, year), number) + 1;
    while (holdersOf(c, doctorCode, year, egn, next).other)
        ++next;
    return SheetNumberText(next);
}

QString NextSheetNumber(const QString& doctorCode, int year)
{
    // This opens its own connection with no transaction, so the number can be taken before the
    // store; SheetNumberForStore checks it again at that point.
    db::Connection c = db::Connection::main();
    return NextSheetNumber(c, doctorCode, year);
}

} // namespace tav::treatments
