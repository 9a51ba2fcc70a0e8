// The fund summary by age group and the specification's counts.

#include "fixtures.h"
#include "db/values.h"
#include "statistics/preparation.h"
#include "statistics/tempdb.h"
#include "support/blank_egns.h"
#include "support/program_folder.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::statistics;
using namespace statistics_test;
using testing_support::TestFolder;
using testing_support::blankEgns;

namespace {

// The report period used by every test: the whole of 2010.
const QDate kFirst(2010, 1, 1), kLast(2010, 12, 31);

// Field -> count of every TempZOKC row ("Под 18 години"/"Над 18 години" + field).
QMap<QString, int> zokcCounts(QStringList* groups = nullptr)
{
    // Flattens both TempZOKC rows into one map, with each key being the age group, a space, then
    // the field name.
    QMap<QString, int> out;
    for (const db::Row& r : tempRows("TempZOKC")) {
        // Groups are appended in row order, so callers can check both which rows exist and their
        // order.
        if (groups)
            *groups << r.text("Godini");
        for (const QString& f : r.names())
            if (f != "Godini")
                out.insert(r.text("Godini") + " " + f, r.value(f).isNull() ? -1 : r.toInt(f));
    }
    return out;
}

QMap<QString, int> specCounts(int* rows = nullptr)
{
    QMap<QString, int> out;
    // All TempSpec rows are merged into one map, so a later row would overwrite an earlier one;
    // callers check that there is a single row.
    const db::Rows all = tempRows("TempSpec");
    if (rows)
        *rows = int(all.size());
    for (const db::Row& r : all)
        for (const QString& f : r.names())
            out.insert(f, r.value(f).isNull() ? -1 : r.toInt(f));
    return out;
}

// Kod_103 is null in both groups, as the tests expect -1 for it.
const QStringList kZokcFields = {"Kod_101", "Kod_103", "Kod_301", "Kod_332", "Kod_333", "Kod_508", "Kod_509"};
// As the cases show, fields ending in 11 count patients under 18 and those ending in 12 count
// adults; 332, 333 and 508 have only an under-18 field.
const QStringList kSpecFields = {"F10112", "F10312", "F30112", "F50912", "F10111", "F10311",
                                 "F30111", "F33211", "F33311", "F50811", "F50911"};

} // namespace

TEST(FundCounts, EachActivityCountsByItsClassAndTheAgeAtTheVisit)
{
    const QString child = egnFor(QDate(2000, 5, 5));          // 10 in 2010
    const QString adult = egnFor(QDate(1970, 5, 5));          // 40
    // A visit on the 18th birthday still counts under 18; the next day counts as an adult.
    const QString turning = egnFor(QDate(1992, 3, 15));       // 18 on 15.03.2010
    const QString noBirth = "7513121234";                     // month 13 of 1975: an adult by its fields
    struct Case {
        QVariant egn;
        QDate visit;
        const char* code;
        const char* zokc;   // the TempZOKC field it adds to, with its group; "" nowhere
        const char* tempSpecField;   // the TempSpec field; "" nowhere
    };
    std::vector<Case> cases = {
        {child, QDate(2010, 3, 1), "101", "Под 18 години Kod_101", "F10111"},
        {child, QDate(2010, 3, 1), "103", "", "F10311"},
        {adult, QDate(2010, 3, 1), "103", "", "F10312"},
        {adult, QDate(2010, 3, 2), "101", "Над 18 години Kod_101", "F10112"},
        {turning, QDate(2010, 3, 15), "508", "Под 18 години Kod_508", "F50811"},
        {turning, QDate(2010, 3, 16), "508", "Над 18 години Kod_508", ""},
        {turning, QDate(2010, 3, 15), "332", "Под 18 години Kod_332", "F33211"},
        {adult, QDate(2010, 4, 1), "332", "Над 18 години Kod_332", ""},
        {adult, QDate(2010, 4, 1), "333", "Над 18 години Kod_333", ""},
        {child, QDate(2010, 4, 1), "333", "Под 18 години Kod_333", "F33311"},
        {adult, QDate(2010, 5, 1), "302Б", "Над 18 години Kod_301", "F30112"},
        {adult, QDate(2010, 5, 1), "303A", "Над 18 години Kod_301", "F30112"},
        {adult, QDate(2010, 5, 1), "304В", "Над 18 години Kod_301", "F30112"},
        {child, QDate(2010, 5, 2), "301", "Под 18 години Kod_301", "F30111"},
        {child, QDate(2010, 5, 2), "509", "Под 18 години Kod_509", "F50911"},
        {adult, QDate(2010, 5, 2), "509", "Над 18 години Kod_509", "F50912"},
        {noBirth, QDate(2010, 6, 1), "509", "Над 18 години Kod_509", "F50912"},
        {"12", QDate(2010, 6, 1), "101", "Над 18 години Kod_101", "F10112"},   // short: by its fields too
        // Without an EGN there is no age group: counted nowhere.
        {"", QDate(2010, 6, 1), "101", "", ""},
        {kNull, QDate(2010, 6, 1), "509", "", ""},
        {"   ", QDate(2010, 6, 1), "301", "", ""},
        {kNull, QDate(2010, 6, 1), "103", "", ""},
        {adult, QDate(2010, 6, 2), "305", "", ""},
        {adult, QDate(2010, 6, 2), "301b", "", ""},
        {adult, QDate(2010, 6, 2), "", "", ""},
    };
    // Each blank EGN form, with the codes 101, 103 and 509, is counted nowhere.
    for (const auto& b : blankEgns())
        for (const char* code : {"101", "103", "509"})
            cases.push_back({b.value, QDate(2010, 6, 3), code, "", ""});
    TestFolder folder;
    // Each case alone in the treatments; the same activity twice counts twice,
    // other doctors' and other periods' count nowhere.
    const auto only = [](const auto& k) {
        // Each case gets five rows: two by D1 inside the period, which give the expected 2, one by
        // D2, and one on each side of the period, 31.12.2009 and 1.1.2011, which show the bounds
        // are kept.
        db::Connection::main().exec("DELETE FROM Help");
        addTreatments({{k.egn, k.visit, k.code},
                       {k.egn, k.visit, k.code},
                       {k.egn, k.visit, k.code, "D2"},
                       {k.egn, QDate(2009, 12, 31), k.code},
                       {k.egn, QDate(2011, 1, 1), k.code}});
    };
    CreateTempTable("TempZOKC");
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.code) + " " + k.visit.toString().toStdString() + " EGN \"" + k.egn.toString().toStdString() + "\"");
        only(k);
        // The result is 2 for every case, even when nothing is counted, so it follows D1's rows in
        // the period rather than the counted activities.
        EXPECT_EQ(FillTempZOKC(kFirst, kLast, "D1"), 2);
        QStringList groups;
        const QMap<QString, int> zokc = zokcCounts(&groups);
        // Both group rows are always present, the under-18 row first.
        EXPECT_EQ(groups, QStringList({"Под 18 години", "Над 18 години"}));
        for (const QString& group : groups)
            for (const QString& f : kZokcFields) {
                const QString key = group + " " + f;
                // A 103 visit adds nothing in TempZOKC, yet it counts under F10311 or F10312 in
                // TempSpec.
                const int expected = f == "Kod_103" ? -1 : (key == QString::fromUtf8(k.zokc) ? 2 : 0);
                EXPECT_EQ(zokc.value(key), expected) << key.toStdString();
            }
    }
    CreateTempTable("TempSpec");
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.code) + " " + k.visit.toString().toStdString() + " EGN \"" + k.egn.toString().toStdString() + "\"");
        only(k);
        EXPECT_EQ(FillTempSpec(kFirst, kLast, "D1"), 2);
        int rows = 0;
        const QMap<QString, int> counted = specCounts(&rows);
        // TempSpec holds a single row whatever the case.
        EXPECT_EQ(rows, 1);
        for (const QString& f : kSpecFields)
            EXPECT_EQ(counted.value(f), f == QString::fromUtf8(k.tempSpecField) ? 2 : 0) << f.toStdString();
    }
}

TEST(FundCounts, APeriodWithoutActivitiesGivesRowsOfZeros)
{
    TestFolder folder;
    // Only another doctor's activity is in the period, so D1's fill returns 0.
    addTreatment(egnFor(QDate(1970, 1, 1)), QDate(2010, 3, 1), "101", "D2");
    CreateTempTable("TempZOKC");
    EXPECT_EQ(FillTempZOKC(kFirst, kLast, "D1"), 0);
    // Filling again still leaves two rows, so a fill replaces the earlier rows rather than adding
    // to them.
    FillTempZOKC(kFirst, kLast, "D1");   // again: still two rows
    QStringList groups;
    const QMap<QString, int> zokc = zokcCounts(&groups);
    EXPECT_EQ(groups.size(), 2);
    for (auto it = zokc.begin(); it != zokc.end(); ++it)
        EXPECT_EQ(it.value(), it.key().endsWith("Kod_103") ? -1 : 0) << it.key().toStdString();

    CreateTempTable("TempSpec");
    FillTempSpec(kFirst, kLast, "D1");
    int rows = 0;
    const QMap<QString, int> counted = specCounts(&rows);
    EXPECT_EQ(rows, 1);
    // TempSpec has no null field: all 11 fields are present and zero.
    EXPECT_EQ(counted.size(), 11);
    for (int v : counted)
        EXPECT_EQ(v, 0);
}

TEST(FundCounts, RowsWithoutAnEgnAreLeftOutAndNamed)
{
    TestFolder folder;
    const QString adult = egnFor(QDate(1970, 5, 5));
    // The fourth row has only white space for an EGN and no sheet; the fifth and sixth are left
    // out by code and by doctor, so neither is named.
    QVector<Treatment> rows = {{adult, QDate(2010, 3, 1), "101", "D1", {}, false, "000001"},
                               {"", QDate(2010, 3, 2), "101", "D1", {}, false, "000002"},
                               {kNull, QDate(2010, 3, 3), "509", "D1", {}, false, "000003"},
                               {"  ", QDate(2010, 3, 4), "103", "D1", {}, false, kNull},
                               {kNull, QDate(2010, 3, 5), "999", "D1", {}, false, "000005"},   // counted by no report
                               {kNull, QDate(2010, 3, 6), "301", "D2", {}, false, "000006"}};  // another doctor's
    // Each kind of blank EGN once more, an adult's activity by its code.
    QStringList blankRows, blankLines;
    // Days run from 10 upwards, so each sheet number, "0000" followed by the day, has six digits.
    int day = 10;
    for (const auto& b : blankEgns()) {
        const QString sheet = QStringLiteral("0000%1").arg(day);
        rows.push_back({b.value, QDate(2010, 3, day), "509", "D1", {}, false, sheet});
        blankRows << QStringLiteral("%1.03 509 %2").arg(day).arg(sheet);
        blankLines << QStringLiteral("ЕГН (без ЕГН), лист %1, %2.03.2010, код 509").arg(sheet).arg(day);
        ++day;
    }
    addTreatments(rows);
    const auto described = [](const QVector<LeftOutRow>& rows) {
        QStringList out;
        for (const LeftOutRow& r : rows)
            out << r.date.toString("dd.MM") + " " + r.code + " " + r.listId;
        return out;
    };

    CreateTempTable("TempZOKC");
    QVector<LeftOutRow> leftOut;
    FillTempZOKC(kFirst, kLast, "D1", {}, &leftOut);
    // TempZOKC names only rows it would have counted by code: 04.03 with code 103 is missing here
    // but named by TempSpec below.
    EXPECT_EQ(described(leftOut), QStringList({"02.03 101 000002", "03.03 509 000003"}) + blankRows);
    EXPECT_EQ(zokcCounts().value("Над 18 години Kod_101"), 1);
    // Blank-EGN 509 rows add nothing to either age group.
    EXPECT_EQ(zokcCounts().value("Под 18 години Kod_509") + zokcCounts().value("Над 18 години Kod_509"), 0);

    CreateTempTable("TempSpec");
    leftOut.clear();
    FillTempSpec(kFirst, kLast, "D1", {}, &leftOut);
    EXPECT_EQ(described(leftOut), QStringList({"02.03 101 000002", "03.03 509 000003", "04.03 103 "}) + blankRows);
    const QMap<QString, int> counted = specCounts();
    for (const QString& f : kSpecFields)
        EXPECT_EQ(counted.value(f), f == "F10112" ? 1 : 0) << f.toStdString();

    // The message is a heading and one line per row, joined by '\r'; a row with no sheet shows
    // "(без номер)".
    EXPECT_EQ(leftOutMessage(leftOut), (QStringList{"Не са включени в отчета:",
                                                    "ЕГН (без ЕГН), лист 000002, 02.03.2010, код 101",
                                                    "ЕГН (без ЕГН), лист 000003, 03.03.2010, код 509",
                                                    "ЕГН (без ЕГН), лист (без номер), 04.03.2010, код 103"}
                                        + blankLines)
                                           .join('\r'));
    // A sheet number of white space alone is none, as a blank EGN is.
    for (const auto& b : blankEgns()) {
        SCOPED_TRACE(b.name);
        // The blank EGN values are reused here as sheet numbers.
        EXPECT_EQ(leftOutMessage({LeftOutRow{QDate(2010, 3, 4), "103", textOf(b.value)}}).split('\r').value(1),
                  QStringLiteral("ЕГН (без ЕГН), лист (без номер), 04.03.2010, код 103"));
    }
    // Fifteen named, then how many more.
    const QVector<LeftOutRow> many(17, LeftOutRow{QDate(2010, 3, 2), "101", "000002"});
    const QStringList lines = leftOutMessage(many).split('\r');
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines[15], "ЕГН (без ЕГН), лист 000002, 02.03.2010, код 101");
    EXPECT_EQ(lines[16], "... и още 2");
}
