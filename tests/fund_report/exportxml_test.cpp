/*
 * Exercises ExportReportXml, which writes a period's services as Report.xml and a UTF-8 copy,
 * Report_UTF8.xml, and returns the count of written entries and the sheets it left out. Each case
 * runs in the fixture below with today fixed and the Bulgarian locale made the default. It fills
 * the database through the fund fixtures, exports, and compares the files byte for byte against
 * golden resources or literal text. The helpers encodeWindows1251, ConvertFileToUtf8 and
 * skippedMessage are checked on their own as well. TearDown re-reads any Report_UTF8.xml a case
 * left behind with an XML reader.
 */
#include "fixtures.h"

#include "db/values.h"
#include "fund_report/exportxml.h"
#include "services/globals.h"
#include "support/blank_egns.h"
#include "support/program_folder.h"

#include <QLocale>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::fund_report;
using namespace fund_fixture;
using testing_support::TestFolder;
using testing_support::blankEgns;

namespace {

// The UTF-8 byte-order mark. When the report holds ASCII text alone, as in the no-practice case,
// Report_UTF8.xml is exactly these three bytes followed by the bytes of Report.xml.
const QByteArray kBom("\xEF\xBB\xBF");

// Reads an expected file under the resource prefix :/golden/. An empty read is flagged at once
// with the file's name, so a missing resource is reported as such and not only as a byte mismatch
// further on.
QByteArray golden(const char* name)
{
    const QByteArray bytes = readBytes(QStringLiteral(":/golden/") + QLatin1String(name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return bytes;
}

// Shared by every case. folder_ is constructed before SetUp and destroyed after TearDown, so each
// case has its own program folder. before_ holds the default locale that was in force before SetUp
// replaced it.
class FundReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The header's reportingDate comes from this date, so the golden files and the literal in
        // EmptyPeriodIsFiveLines (reportingDate="2010-04-05") depend on it.
        Clock::setToday(QDate(2010, 4, 5));
        CurrentDoctorCode = kDoctor;
        // Cleared so that the first case can show the export filling it from the practice row
        // (2300012345), and the no-practice case can show a value set beforehand left alone.
        CurrentUserUIN.clear();
        // The program runs with the Bulgarian locale (decimal comma); what
        // the fund reads must not follow it.
        before_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    }
    // Whatever a case left as Report_UTF8.xml, an XML reader accepts.
    void TearDown() override
    {
        // The locale goes back first, so a failing check cannot keep it from being restored. The
        // check runs only on a regular file, so a case that leaves a folder at that path
        // (AFailedWriteLeaves...) or no file at all skips it.
        QLocale::setDefault(before_);
        if (QFileInfo(utf8Path()).isFile())
            expectWellFormed(utf8Path());
    }
    TestFolder folder_;
    QLocale before_;
};

} // namespace

TEST_F(FundReport, SmallPracticeGivesTheExpectedFilesByteForByte)
{
    fillSmallPractice();
    // Periods are passed as month/day/year text. The header gives them back in ISO form as
    // startFrom and endTo, as the literal in the next case shows.
    const ExportResult r = ExportReportXml("03/01/2010", "03/31/2010");
    EXPECT_EQ(r.entries, 3);
    EXPECT_TRUE(r.skipped.isEmpty());
    expectSameBytes(readBytes(reportPath()), golden("small_Report.xml"), "Report.xml");
    expectSameBytes(readBytes(utf8Path()), golden("small_Report_UTF8.xml"), "Report_UTF8.xml");
    expectWellFormed(utf8Path());
    expectWellFormed(reportPath(), true);
    EXPECT_EQ(CurrentUserUIN, "2300012345");
}

// A period with no services still gives the full header and an empty dentalCareServices element,
// five lines each ending in CRLF.
TEST_F(FundReport, EmptyPeriodIsFiveLines)
{
    fillSmallPractice();
    ExportReportXml("05/01/2010", "05/31/2010");
    // In the practice name, &, the quotes and < are escaped as entities, while > is left as it is
    // inside the attribute.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<report medicalUnit=\"\xc4-\xf0 \xc8\xe2\xe0\xed\xee\xe2 &amp; \xd1\xe8\xed &quot;\xd3\xf1\xec\xe8\xe2\xea\xe0&quot; "
        "&lt;\xc5\xce\xce\xc4>\" bulstat=\"121212121\" RHCCode=\"1622334455\" contractNo=\"16/2010-007\" odpCode=\"00\" "
        "physPersonalProfCode=\"2300012345\" insuranceHouse=\"16\" reportingDate=\"2010-04-05\" startFrom=\"2010-05-01\" "
        "endTo=\"2010-05-31\" stomType=\"0\" xsi:schemaLocation=\"http://localhost ImportStomatologyReport.xsd\" "
        "xmlns=\"http://localhost\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
        "<dentalCareServices>\r\n"
        "</dentalCareServices>\r\n"
        "</report>\r\n";
    expectSameBytes(readBytes(reportPath()), expected, "Report.xml");
    expectWellFormed(utf8Path());
}

// With MedicUnit emptied, the golden file shows the practice attributes empty. Its text is then
// ASCII, so the UTF-8 file is the BOM followed by the same bytes. CurrentUserUIN keeps the value
// set here instead of being taken from a practice row.
TEST_F(FundReport, WithoutPracticeRowThePracticeValuesAreEmptyAndTheUinStays)
{
    {
        db::Connection c = db::Connection::main();
        c.exec("DELETE FROM MedicUnit");
    }
    CurrentUserUIN = "1111111111";
    ExportReportXml("03/01/2010", "03/31/2010");
    expectSameBytes(readBytes(reportPath()), golden("nopractice_Report.xml"), "Report.xml");
    expectSameBytes(readBytes(utf8Path()), kBom + golden("nopractice_Report.xml"), "Report_UTF8.xml");
    expectWellFormed(utf8Path());
    EXPECT_EQ(CurrentUserUIN, "1111111111");
}

TEST_F(FundReport, OneDayPeriodTakesThatDayOnly)
{
    fillSmallPractice();
    // Both ends of the period are inclusive. A period from 03/31 to 03/31 takes sheet 000012 of
    // that day and leaves out 000011.
    const ExportResult r = ExportReportXml("03/31/2010", "03/31/2010");
    EXPECT_EQ(r.entries, 1);
    const QString text = QString::fromUtf8(readBytes(utf8Path()));
    EXPECT_TRUE(text.contains("ambulatorySheetNo=\"000012\""));
    EXPECT_FALSE(text.contains("ambulatorySheetNo=\"000011\""));
}

// The callback is given (position, count) once per written entry, starting at 1, where count is
// the number of entries of the period. An empty period never calls it.
TEST_F(FundReport, ProgressRunsOverTheWrittenSheets)
{
    fillSmallPractice();
    QVector<QPair<int, int>> calls;
    const auto record = [&calls](int position, int count) { calls.push_back({position, count}); };
    ExportReportXml("03/01/2010", "03/31/2010", record);
    EXPECT_EQ(calls, (QVector<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    calls.clear();
    ExportReportXml("03/31/2010", "03/31/2010", record);
    EXPECT_EQ(calls, (QVector<QPair<int, int>>{{1, 1}}));
    calls.clear();
    ExportReportXml("05/01/2010", "05/31/2010", record);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(FundReport, SheetsWithoutPatientOrNumberAreLeftOutAndNamed)
{
    fillSmallPractice();
    {
        db::Connection c = db::Connection::main();
        // Four extra rows: sheet 000014 of an EGN that has no patient row, two rows of one visit
        // of kEgnA with no sheet number (a null QString), and a kEgnB row whose number is two
        // spaces.
        addService(c, "8001010000", "000014", QDate(2010, 3, 20), "101", "x", QVariant(), 6.44, 15);
        addService(c, kEgnA, QString(), QDate(2010, 3, 22), "101", "x", QVariant(), 6.44, 15);
        addService(c, kEgnA, QString(), QDate(2010, 3, 22), "301", "x", QVariant(), 6.44, 15);
        addService(c, kEgnB, "  ", QDate(2010, 3, 23), "101", "x", QVariant(), 6.44, 15);
    }
    const ExportResult r = ExportReportXml("03/01/2010", "03/31/2010");
    // The three golden entries are still written. The four extra rows give three skipped items,
    // because kEgnA's two numberless rows on 22.03 are one visit.
    EXPECT_EQ(r.entries, 3);
    ASSERT_EQ(r.skipped.size(), 3);
    EXPECT_EQ(r.skipped[0].egn, "8001010000");
    EXPECT_EQ(r.skipped[0].listId, "000014");
    EXPECT_TRUE(r.skipped[0].noPatient);
    EXPECT_EQ(r.skipped[1].egn, kEgnA);   // two rows of one visit: named once
    EXPECT_EQ(r.skipped[1].date, QDate(2010, 3, 22));
    EXPECT_FALSE(r.skipped[1].noPatient);
    EXPECT_EQ(r.skipped[2].egn, kEgnB);
    // The written entries are those of the golden file.
    expectSameBytes(readBytes(reportPath()), golden("small_Report.xml"), "Report.xml");

    // skippedMessage puts a '\r' before each skipped line, hence three for three items. A sheet
    // with a number is named with it; a visit without one is named by EGN and date only.
    const QString message = skippedMessage(r.skipped);
    EXPECT_TRUE(message.contains("8001010000, лист 000014, 20.03.2010")) << message.toStdString();
    EXPECT_TRUE(message.contains(kEgnA + ", 22.03.2010")) << message.toStdString();
    EXPECT_EQ(message.count('\r'), 3);
}

// Older data or an import may hold a patient row of a blank EGN: the report
// bills no row whose EGN is Null, empty or white space alone, and names each
// as the counts do; blanks of any kind are one "no EGN", so a sheet or a
// visit without a number is named once.
TEST_F(FundReport, RowsWithoutAnEgnAreLeftOutWhateverThePatientsTableHolds)
{
    fillSmallPractice();
    QStringList expected;
    {
        db::Connection c = db::Connection::main();
        int i = 0;
        // Each blank kind gets its own day, 10 + i, and its own sheet, 0000 followed by 20 + i.
        // For the first kind that is 10.03.2010 and sheet 000020. Odd kinds use code 301, even
        // kinds code 101.
        for (const auto& b : blankEgns()) {
            const QDate day(2010, 3, 10 + i);
            const QString sheet = QStringLiteral("0000%1").arg(20 + i);
            if (!b.value.isNull())   // the patient table holds no Null EGN
                c.insert("Pacients", {"EGN", "Names", "DataB"}, {b.value, "Без ЕГН", "01.01.1980"});
            // addService stores the EGN "-". The UPDATE then puts the blank value in its place,
            // Null included, so no Pacients row is needed for that value.
            addService(c, "-", sheet, day, i % 2 ? "301" : "101", "x", i % 2 ? QVariant("11") : QVariant(), 6.44, 15);
            c.exec("UPDATE Help SET EGN = ? WHERE EGN = '-'", {b.value});
            expected << QStringLiteral("ЕГН (без ЕГН), лист %1, %2 - няма пациент с това ЕГН").arg(sheet, toDDMMYYYY(day));
            // Every kind again on one sheet and on one visit without a number.
            for (const QString& listId : {QStringLiteral("000030"), QStringLiteral("-")}) {
                addService(c, "-", listId, QDate(2010, 3, 25), "101", "x", QVariant(), 6.44, 15);
                c.exec("UPDATE Help SET EGN = ? WHERE EGN = '-'", {b.value});
            }
            ++i;
        }
        // Makes the "-" sheet numbers Null, so every kind also has a row on a numberless visit of
        // 25.03.
        c.exec("UPDATE Help SET ListID = NULL WHERE ListID = '-'");
    }
    // After the per-kind lines come two more. Every kind on the numberless 25.03 visit collapses
    // into one line, and every kind on sheet 000030 into another.
    expected << "ЕГН (без ЕГН), 25.03.2010 - дейности без номер на амбулаторен лист"
             << "ЕГН (без ЕГН), лист 000030, 25.03.2010 - няма пациент с това ЕГН";
    const ExportResult r = ExportReportXml("03/01/2010", "03/31/2010");
    EXPECT_EQ(r.entries, 3);
    expectSameBytes(readBytes(reportPath()), golden("small_Report.xml"), "Report.xml");
    EXPECT_FALSE(readBytes(utf8Path()).contains("Без ЕГН"));
    const QStringList lines = skippedMessage(r.skipped).split('\r');
    // mid(1) drops the text before the first '\r'. Comparing the joined std::strings prints the
    // whole difference when the check fails.
    EXPECT_EQ(lines.mid(1).join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(r.skipped.size(), expected.size());
    for (const SkippedSheet& s : r.skipped)
        EXPECT_TRUE(isBlankEgn(s.egn));
}

// A sheet number of white space alone numbers nothing, as a blank EGN names
// nobody: the rows are no entry with a blank ambulatorySheetNo, but named
// among the activities without a number, each visit once.
TEST_F(FundReport, ASheetNumberOfWhiteSpaceAloneIsNoNumber)
{
    fillSmallPractice();
    QStringList expected;
    {
        db::Connection c = db::Connection::main();
        int i = 0;
        for (const auto& b : blankEgns()) {
            const QDate day(2010, 3, 10 + i);
            // Two rows, codes 101 and 301, are placed on one day under the sheet "-". The UPDATE
            // then gives them the blank kind as ListID, so each day is one visit and gives one
            // expected line.
            for (const char* code : {"101", "301"})
                addService(c, kEgnB, "-", day, code, "x", QVariant(), 6.44, 15);
            c.exec("UPDATE Help SET ListID = ? WHERE ListID = '-'", {b.value});
            expected << QStringLiteral("ЕГН %1, %2 - дейности без номер на амбулаторен лист").arg(kEgnB, toDDMMYYYY(day));
            ++i;
        }
    }
    const ExportResult r = ExportReportXml("03/01/2010", "03/31/2010");
    EXPECT_EQ(r.entries, 3);
    expectSameBytes(readBytes(reportPath()), golden("small_Report.xml"), "Report.xml");
    const QStringList lines = skippedMessage(r.skipped).split('\r');
    EXPECT_EQ(lines.mid(1).join('\n').toStdString(), expected.join('\n').toStdString());
    // Each item has noPatient false, because the EGN is kEgnB, and an empty listId, since a blank
    // number is no number.
    for (const SkippedSheet& s : r.skipped) {
        EXPECT_FALSE(s.noPatient);
        EXPECT_TRUE(s.listId.isEmpty());
    }
}

TEST_F(FundReport, SheetNumbersInTextOrderAndOneNumberInEntryOrder)
{
    {
        db::Connection c = db::Connection::main();
        for (const QString& egn : {kEgnA, kEgnB})
            c.insert("Pacients", {"EGN", "Names"}, {egn, "X Y Z"});
        // The rows are inserted out of sheet order. Entries come out sorted by sheet number.
        // Within 000001, kEgnA's entry comes before kEgnB's, and kEgnA's two rows of that sheet
        // (3.03 and 1.03) make a single entry, so three lines in all.
        addService(c, kEgnB, "000002", QDate(2010, 3, 2), "101", "x", QVariant(), 1, 15);
        addService(c, kEgnA, "000001", QDate(2010, 3, 3), "101", "x", QVariant(), 1, 15);
        addService(c, kEgnB, "000001", QDate(2010, 3, 4), "101", "x", QVariant(), 1, 15);
        addService(c, kEgnA, "000001", QDate(2010, 3, 1), "301", "x", QVariant(), 1, 15);
    }
    ExportReportXml("03/01/2010", "03/31/2010");
    QStringList order;
    for (const QString& line : QString::fromUtf8(readBytes(utf8Path())).split("\r\n"))
        if (line.startsWith("<dentalCareService "))
            order << line.section("personIdentifier=\"", 1).left(10) + "/" + line.section("ambulatorySheetNo=\"", 1).left(6);
    EXPECT_EQ(order, (QStringList{kEgnA + "/000001", kEgnB + "/000001", kEgnB + "/000002"}));
}

TEST_F(FundReport, AFailedWriteLeavesTheFilesOfTheLastRunWhole)
{
    fillSmallPractice();
    ExportReportXml("03/01/2010", "03/31/2010");
    const QByteArray oldReport = readBytes(reportPath());
    const QByteArray oldUtf8 = readBytes(utf8Path());

    // Report.xml cannot be replaced: a folder stands in its place.
    QFile::remove(reportPath());
    ASSERT_TRUE(QDir(ProgramFolder).mkdir(kReportFileName));
    // The folder at Report.xml's path makes the export throw db::DbError. Report_UTF8.xml must
    // still hold the earlier run's bytes.
    EXPECT_THROW(ExportReportXml("03/31/2010", "03/31/2010"), db::DbError);
    EXPECT_EQ(readBytes(utf8Path()), oldUtf8);
    ASSERT_TRUE(QDir(reportPath()).removeRecursively());

    // Report_UTF8.xml cannot be replaced: Report.xml keeps the last run too,
    // so the two files never tell different periods.
    writeBytes(reportPath(), oldReport);
    QFile::remove(utf8Path());
    ASSERT_TRUE(QDir(ProgramFolder).mkdir(kReportUtf8FileName));
    EXPECT_THROW(ExportReportXml("03/31/2010", "03/31/2010"), db::DbError);
    // The folder is still there, so nothing was written in its place.
    EXPECT_TRUE(QFileInfo(utf8Path()).isDir());
    EXPECT_EQ(readBytes(reportPath()), oldReport);
}

TEST_F(FundReport, ControlsAndCharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // Each case pairs a text with the bytes encodeWindows1251 must give it. ASCII passes
    // unchanged; characters the code page lacks become one '?'. C0 controls and 0x7F become '?',
    // while tab, CR and LF pass.
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"Abc", "Abc"},
        {QStringLiteral("Дж"), "\xc4\xe6"},
        {QStringLiteral("ѝ"), "?"},
        {QStringLiteral("€№"), "\x88\xb9"},
        {QString("a\x01" "b\x1a" "c\x7f"), "a?b?c?"},
        {QString("\t\r\n"), "\t\r\n"},
        {QString::fromUtf8("\xF0\x9F\x98\x80") + "x", "?x"},   // one character outside the basic plane
        {QString(QChar(0x98)), "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeWindows1251(c.text), c.bytes) << c.text.toStdString();
}

TEST_F(FundReport, ConversionIsByteOrderMarkAndTheSameTextInUtf8)
{
    const QString source = QDir(ProgramFolder).filePath("in.xml");
    const QString target = QDir(ProgramFolder).filePath("out.xml");
    writeBytes(source, "<a b=\"\xc4\xe6\"/>\r\n");
    // A stale target longer than the new text checks that the target is replaced whole, with no
    // old tail left after the new bytes.
    writeBytes(target, "old contents that are longer than the new ones");
    ConvertFileToUtf8(source, target);
    EXPECT_EQ(readBytes(target), QByteArray("\xEF\xBB\xBF<a b=\"\xd0\x94\xd0\xb6\"/>\r\n"));
    // A missing source throws db::DbError and leaves the earlier target unchanged.
    EXPECT_THROW(ConvertFileToUtf8(QDir(ProgramFolder).filePath("none.xml"), target), db::DbError);
    EXPECT_EQ(readBytes(target), QByteArray("\xEF\xBB\xBF<a b=\"\xd0\x94\xd0\xb6\"/>\r\n"));
}

TEST_F(FundReport, AControlCharacterInAnyFieldStillGivesAWellFormedFile)
{
    {
        db::Connection c = db::Connection::main();
        // Control characters are placed in the practice name, the patient's names, ZBook and the
        // service text, so each field's path to the file is covered.
        c.exec("UPDATE MedicUnit SET UserName = ?", {QString("Практика\x02\x1b")});
        c.insert("Pacients", {"EGN", "Names", "ZBook"}, {kEgnA, QString("Иван\x0b Петров"), QString("\x0c")});
        addService(c, kEgnA, "000001", QDate(2010, 3, 2), "101", QString("a\x1f"), QVariant(), 1, 15);
    }
    ExportReportXml("03/01/2010", "03/31/2010");
    expectWellFormed(utf8Path());
    const QByteArray bytes = readBytes(reportPath());
    // The char is cast to uchar so that code-page bytes above 0x7F, which are negative as a signed
    // char, count as printable.
    for (char ch : bytes)
        EXPECT_TRUE(uchar(ch) >= 0x20 || ch == '\r' || ch == '\n') << int(ch);
}

TEST_F(FundReport, QuotesInKeysAreDataAndSheetsAreNotCountedIn16Bits)
{
    // A single quote in the EGN, the names and every sheet number must reach the file as data.
    const QString egn = "75'1011234";
    {
        db::Connection c = db::Connection::main();
        c.insert("Pacients", {"EGN", "Names"}, {egn, "O'Hara Ann Lee"});
        c.insert("Spec", {"EGN", "ListID", "Data", "SISP1"}, {egn, "'00001", QDate(2010, 3, 1), "64"});
        // 32,769 sheets of one patient, one service each.
        c.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 32768)"
               " INSERT INTO Help (EGN, ListID, Data, KodHelp, Cena, Times, KodMedic)"
               " SELECT ?, '''' || substr('00000' || i, -5), date('2010-03-01', '+' || (i % 31) || ' days'),"
               " '101', 1, 15, ? FROM n",
               {egn, kDoctor});
    }
    const ExportResult r = ExportReportXml("03/01/2010", "03/31/2010");
    EXPECT_EQ(r.entries, 32769);
    const QString text = QString::fromUtf8(readBytes(utf8Path()));
    EXPECT_TRUE(text.contains("ambulatorySheetNo=\"'32768\""));
    EXPECT_TRUE(text.contains("personIdentifier=\"75'1011234\""));
    // The single Spec row belongs to sheet '00001, so its prescSpecialist element must appear
    // exactly once.
    EXPECT_EQ(text.count("<prescSpecialist SODPCode=\"64\" date=\"2010-03-01\"/>"), 1);
}
