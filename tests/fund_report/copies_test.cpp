// The fund report beside other copies of the program: the report only reads,
// so it neither waits for another copy's save nor keeps one waiting while
// the report is written; and copies exporting at once leave the pair of one
// export.

#include "fixtures.h"

#include "db/values.h"
#include "fund_report/exportxml.h"
#include "services/globals.h"
#include "support/program_folder.h"
#include "support/second_copy.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QThread>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>

using namespace tav;
using namespace tav::fund_report;
using namespace fund_fixture;
using testing_support::RegisterHelper;
using testing_support::SecondCopy;
using testing_support::TestFolder;
using testing_support::readCommand;
using testing_support::say;

namespace {

// Set in a helper: the copy stops when it puts a file in place under this
// name, until the test says "go"; then it puts it there and is killed.
const char* g_killAfterPlacing = nullptr;

// What Report_UTF8.xml must hold beside `report`.
QByteArray utf8Of(const QByteArray& report)
{
    QStringDecoder decode("windows-1251");
    return QByteArray("\xEF\xBB\xBF") + QString(decode.decode(report)).toUtf8();
}

// exporting FOLDER DOCTOR [killed]: another copy of the program, which
// exports the doctor's March on each line "export [MICROSECONDS]" (after
// that pause), saying "exported" or "failed" and why. "killed": the copy is
// killed right after its export puts Report.xml in place, once the test
// says "go" to its "placing".
const RegisterHelper kExporting("exporting", [](const QStringList& args) {
    setProgramFolder(args.value(0));
    Clock::setToday(QDate(2010, 4, 5));
    CurrentDoctorCode = args.value(1);
    if (args.value(2) == QLatin1String("killed"))
        g_killAfterPlacing = "/Report.xml";
    for (QString command = readCommand(); command.startsWith("export"); command = readCommand()) {
        QThread::usleep(command.section(' ', 1).toULong());
        try {
            ExportReportXml("03/01/2010", "03/31/2010");
            say("exported");
        } catch (const db::DbError& e) {
            say("failed " + e.userText().replace('\r', ' '));
        }
    }
    return 0;
});

} // namespace

// Every rename of the test program passes here: a helper may be killed
// between the two files of its export.
extern "C" int rename(const char* from, const char* to)
{
    const bool placing = g_killAfterPlacing && std::strlen(to) >= std::strlen(g_killAfterPlacing)
        && std::strcmp(to + std::strlen(to) - std::strlen(g_killAfterPlacing), g_killAfterPlacing) == 0;
    if (placing) {
        say("placing");
        readCommand();
    }
    const int rc = ::renameat(AT_FDCWD, from, AT_FDCWD, to);
    if (placing)
        std::raise(SIGKILL);
    return rc;
}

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

// Two copies exporting at once: whichever puts its files in place last, the
// folder holds its Report.xml beside its own Report_UTF8.xml.
TEST(FundReportBesideAnotherCopy, CopiesExportingAtOnceLeaveThePairOfOneExport)
{
    TestFolder folder;
    Clock::setToday(QDate(2010, 4, 5));
    CurrentDoctorCode = kDoctor;
    fillSmallPractice();
    ExportReportXml("03/01/2010", "03/31/2010");
    const QByteArray mine = readBytes(reportPath());
    SecondCopy other("exporting", {ProgramFolder, kOtherDoctor});
    ASSERT_TRUE(other.started());

    constexpr int kRounds = 60;
    int theirs = 0;
    QStringList mismatched;
    for (int round = 0; round < kRounds; ++round) {
        // The other copy starts a little later or sooner each round, so that
        // the ends of the two exports meet in every order.
        const int pause = (round % 15) * 40;
        other.send(QStringLiteral("export %1").arg(round % 2 == 0 ? pause : 0));
        if (round % 2 != 0)
            QThread::usleep(pause);
        ExportReportXml("03/01/2010", "03/31/2010");
        ASSERT_EQ(other.waitFor("").toStdString(), "exported") << other.errorOutput().toStdString();
        const QByteArray report = readBytes(reportPath());
        if (report != mine)
            ++theirs;
        if (readBytes(utf8Path()) != utf8Of(report))
            mismatched << QString::number(round);
    }
    EXPECT_EQ(mismatched.join(' ').toStdString(), "") << mismatched.size() << " of " << kRounds << " rounds";
    EXPECT_GT(theirs, 0);
    EXPECT_EQ(other.finish(), 0);
    CurrentDoctorCode.clear();
}

// A copy killed between putting its two files in place, alone or while
// another copy exports: the folder ends with the pair of one export, mended
// at start-up where the killed copy left one file of each; a pair that
// matches is left as it is.
TEST(FundReportBesideAnotherCopy, ACopyKilledBetweenItsTwoFilesLeavesNoPairOfTwoExports)
{
    TestFolder folder;
    Clock::setToday(QDate(2010, 4, 5));
    CurrentDoctorCode = kDoctor;
    fillSmallPractice();
    ExportReportXml("03/01/2010", "03/31/2010");
    const QByteArray mine = readBytes(reportPath());
    const auto stampOf = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    };

    for (const bool besideAnExport : {false, true}) {
        const char* what = besideAnExport ? "killed while another copy exports" : "killed alone";
        if (!besideAnExport) {
            // The last pair's Report_UTF8.xml written after the Report.xml
            // of the copy that is killed: another copy's export ended later.
            QFile last(utf8Path());
            ASSERT_TRUE(last.open(QIODevice::ReadWrite));
            last.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
        }
        SecondCopy killed("exporting", {ProgramFolder, kOtherDoctor, "killed"});
        killed.send("export");
        ASSERT_EQ(killed.waitFor("").toStdString(), "placing") << what << killed.errorOutput().toStdString();
        std::unique_ptr<SecondCopy> exporting;
        if (besideAnExport) {
            exporting = std::make_unique<SecondCopy>("exporting", QStringList{ProgramFolder, kDoctor});
            exporting->send("export");
            // Given the time to end, unless it waits for the killed copy.
            exporting->waitFor("exported", 1000);
        }
        killed.send("go");
        EXPECT_EQ(killed.finish(), -1) << what;
        if (exporting) {
            EXPECT_TRUE(exporting->lines().contains("exported") || !exporting->waitFor("exported").isEmpty())
                << what << exporting->lines().join('\n').toStdString() << exporting->errorOutput().toStdString();
            EXPECT_EQ(exporting->finish(), 0);
        }

        mendReportPair(ProgramFolder);   // as start-up does
        const QByteArray report = readBytes(reportPath());
        EXPECT_EQ(readBytes(utf8Path()), utf8Of(report)) << what;
        EXPECT_EQ(report == mine, besideAnExport) << what;
        const std::string mended = stampOf(utf8Path());
        mendReportPair(ProgramFolder);
        EXPECT_EQ(stampOf(utf8Path()), mended) << what;
    }
    CurrentDoctorCode.clear();
}
