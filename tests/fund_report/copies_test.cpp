// The fund report beside another copy of the program that saves: the report
// only reads, so it neither waits for that copy's write nor keeps the copy
// waiting while the report is written.

#include "fixtures.h"

#include "db/values.h"
#include "fund_report/exportxml.h"
#include "services/globals.h"
#include "support/program_folder.h"
#include "support/second_copy.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <memory>

using namespace tav;
using namespace tav::fund_report;
using namespace fund_fixture;
using testing_support::SecondCopy;
using testing_support::TestFolder;

namespace {

// What Report_UTF8.xml must hold beside `report`.
QByteArray utf8Of(const QByteArray& report)
{
    QStringDecoder decode("windows-1251");
    return QByteArray("\xEF\xBB\xBF") + QString(decode.decode(report)).toUtf8();
}

} // namespace

TEST(FundReportBesideAnotherCopy, NeitherWaitsForAnotherCopysSaveNorHoldsOneBack)
{
    TestFolder folder;
    Clock::setToday(QDate(2010, 4, 5));
    CurrentDoctorCode = kDoctor;
    fillSmallPractice();

    // Another copy in the middle of a save, holding the write lock.
    {
        SecondCopy saving("hold", {DatabasePath, "immediate"});
        ASSERT_FALSE(saving.waitFor("holding").isEmpty()) << saving.errorOutput().toStdString();
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(ExportReportXml("03/01/2010", "03/31/2010").entries, 3);
        EXPECT_LT(t.elapsed(), db::kBusyTimeoutMs);
        saving.send("commit");
        EXPECT_FALSE(saving.waitFor("committed").isEmpty()) << saving.lines().join('\n').toStdString();
    }

    // Another copy beginning a save while the report is being written.
    std::unique_ptr<SecondCopy> saving;
    QString began;
    ExportReportXml("03/01/2010", "03/31/2010", [&](int position, int) {
        if (position != 1)
            return;
        saving = std::make_unique<SecondCopy>("hold", QStringList{DatabasePath, "immediate"});
        began = saving->waitFor("holding", 2 * db::kBusyTimeoutMs);
    });
    ASSERT_NE(saving, nullptr);
    EXPECT_FALSE(began.isEmpty()) << saving->lines().join('\n').toStdString();
    saving->send("commit");
    EXPECT_FALSE(saving->waitFor("committed").isEmpty()) << saving->lines().join('\n').toStdString();
    CurrentDoctorCode.clear();
}

// A save of another copy goes through at once while the report is being
// written, and the report stays the picture of the period it read.
TEST(FundReportBesideAnotherCopy, AnotherCopysSaveIsNotKeptWaitingWhileTheFileIsWritten)
{
    TestFolder folder;
    Clock::setToday(QDate(2010, 4, 5));
    CurrentDoctorCode = kDoctor;
    fillSmallPractice();
    ExportReportXml("03/01/2010", "03/31/2010");
    const QByteArray before = readBytes(reportPath());
    ASSERT_TRUE(before.contains("000012"));

    QString refused = "not tried";
    ExportReportXml("03/01/2010", "03/31/2010", [&](int position, int) {
        if (position != 2)
            return;
        try {
            // As a second copy saves: the write lock at once or never.
            db::Connection other(DatabasePath, db::OpenMode::ReadWrite, 0);
            other.exec("BEGIN IMMEDIATE");
            other.exec("UPDATE Pacients SET Names = ? WHERE EGN = ?", {QStringLiteral("Стоян Колев Стоянов"), kEgnA});
            other.exec("DELETE FROM Help WHERE ListID = '000012'");
            other.exec("COMMIT");
            refused.clear();
        } catch (const db::DbError& e) {
            refused = e.userText();
        }
    });
    EXPECT_EQ(refused.toStdString(), "");
    expectSameBytes(readBytes(reportPath()), before, "Report.xml written while another copy saved");
    EXPECT_EQ(readBytes(utf8Path()), utf8Of(before));

    // The save is in the next report.
    ExportReportXml("03/01/2010", "03/31/2010");
    EXPECT_FALSE(readBytes(reportPath()).contains("000012"));
    EXPECT_TRUE(QString::fromUtf8(readBytes(utf8Path())).contains(QStringLiteral("Стоян")));
    CurrentDoctorCode.clear();
}
