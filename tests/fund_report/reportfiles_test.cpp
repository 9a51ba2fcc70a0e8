// The report's files as files: who may read them, what a cut-off run leaves,
// and a disk that is full.

#include "fixtures.h"

#include "db/values.h"
#include "fund_report/exportxml.h"
#include "services/globals.h"
#include "statistics/periodcheck.h"
#include "support/program_folder.h"
#include "support/second_copy.h"

#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace tav;
using namespace fund_fixture;
using testing_support::RegisterHelper;
using testing_support::SecondCopy;
using testing_support::TestFolder;
using testing_support::modeOf;
using testing_support::say;

namespace {


// SetUp pins the date and the doctor code. It also sets the umask to 022, so that newly created
// files would be readable by group and others unless the code writing them narrows the mode.
// TearDown restores the saved value, umask_.
class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setToday(QDate(2010, 4, 5));
        CurrentDoctorCode = kDoctor;
        umask_ = ::umask(022);   // what a desktop session usually has
    }
    void TearDown() override { ::umask(umask_); }
    TestFolder folder_;
    mode_t umask_ = 0;
};

} // namespace

// They hold patients' names and EGNs.
TEST_F(ReportFiles, TheReportAndTheSavedCopyAreTheUsersAloneAlsoWhereTheyReplaceWiderOnes)
{
    fillSmallPractice();
    QTemporaryDir documents;
    const QString saved = QDir(documents.path()).filePath("2300012345-032010.xml");
    const QStringList files{reportPath(), utf8Path(), saved};
    // The first pass creates all three files. Each file is then opened up to 0644, and the second
    // pass must replace them and still leave each at 0600.
    for (const char* run : {"new files", "files readable by all replaced"}) {
        // copyReportTo is given the utf8 bytes from the export's result and writes them to the
        // saved path.
        statistics::copyReportTo(fund_report::ExportReportXml("03/01/2010", "03/31/2010").utf8, saved);
        for (const QString& f : files) {
            EXPECT_EQ(modeOf(f), 0600) << run << ": " << f.toStdString();
            ASSERT_TRUE(QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
    }
    // And the UTF-8 copy written anew from Report.xml.
    QFile::remove(utf8Path());
    fund_report::mendReportPair(ProgramFolder);
    EXPECT_EQ(modeOf(utf8Path()), 0600);
}

TEST_F(ReportFiles, APairACutOffRunLeftIsMendedBeforeTheNextExportEvenOneThatFails)
{
    fillSmallPractice();
    // Two exports of different periods give two different UTF-8 texts: the whole of March, then
    // the 31st only.
    fund_report::ExportReportXml("03/01/2010", "03/31/2010");
    const QByteArray march = readBytes(utf8Path());
    fund_report::ExportReportXml("03/31/2010", "03/31/2010");
    const QByteArray lastDay = readBytes(utf8Path());
    ASSERT_NE(march, lastDay);
    // The run was cut off after Report.xml was in place: Report_UTF8.xml is
    // still the one of the run before.
    writeBytes(utf8Path(), march);
    {
        QFile f(utf8Path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Dated an hour back, so Report.xml is the newer file, as a run cut off between the two
        // files would leave them.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    // The next export cannot read the practice.
    ASSERT_TRUE(QFile::rename(DatabasePath, DatabasePath + ".away"));
    // With the database renamed away the export throws. Yet the UTF-8 file now matches Report.xml,
    // so the pair was mended before the step that failed.
    EXPECT_THROW(fund_report::ExportReportXml("03/01/2010", "03/31/2010"), db::DbError);
    EXPECT_EQ(readBytes(utf8Path()), lastDay);
}

// A pair whose two files are of two exports, whichever was written last
// (copies of an earlier version exporting at once could leave one), is made
// one export's from Report.xml, as start-up mends it; a pair that is one
// export's is left as it is.
TEST_F(ReportFiles, APairOfTwoExportsIsMendedFromReportXmlWhicheverFileIsTheNewer)
{
    fillSmallPractice();
    fund_report::ExportReportXml("03/01/2010", "03/31/2010");
    const QByteArray otherUtf8 = readBytes(utf8Path());
    fund_report::ExportReportXml("03/31/2010", "03/31/2010");
    const QByteArray report = readBytes(reportPath());
    const QByteArray utf8 = readBytes(utf8Path());
    ASSERT_NE(otherUtf8, utf8);
    const struct {
        const char* what;
        QByteArray planted;
        int secondsAfterReport;
    } cases[] = {
        {"another export's, written after Report.xml", otherUtf8, 60},
        {"another export's, written before Report.xml", otherUtf8, -60},
        {"cut short, written after Report.xml", utf8.left(utf8.size() / 2), 60},
        {"one byte too many, written after Report.xml", utf8 + "\n", 60},
        {"the same text without its byte-order mark", utf8.mid(3), 60},
        {"one export's", utf8, 60},
    };
    // Joins the inode with the modification time in nanoseconds, so a file rewritten or replaced
    // shows a new stamp. It tells whether mendReportPair touched the UTF-8 file.
    const auto stampOf = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "."
            + std::to_string(st.st_mtim.tv_nsec);
    };
    // Every planted file but the last differs from the current UTF-8 text. After mending,
    // Report.xml is unchanged and the UTF-8 file equals the text of the last export. The stamp
    // stays the same only for the planted file that was already right.
    for (const auto& c : cases) {
        writeBytes(utf8Path(), c.planted);
        {
            QFile f(utf8Path());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Dated 60 seconds after or before Report.xml, so both orders of which file is newer
            // are covered.
            f.setFileTime(QFileInfo(reportPath()).lastModified().addSecs(c.secondsAfterReport),
                          QFileDevice::FileModificationTime);
        }
        const std::string planted = stampOf(utf8Path());
        fund_report::mendReportPair(ProgramFolder);
        EXPECT_EQ(readBytes(reportPath()), report) << c.what;
        EXPECT_EQ(readBytes(utf8Path()), utf8) << c.what;
        EXPECT_EQ(stampOf(utf8Path()) == planted, c.planted == utf8) << c.what;
    }
}

// fullexport FOLDER SPACE KB: the practice of FOLDER copied onto a file
// system of KB kilobytes at SPACE, which is then filled up; the export and
// the saving of its copy there say what they say.
const RegisterHelper kFullExport("fullexport", [](const QStringList& args) {
    const QString space = args.value(1);
    const QByteArray options = "size=" + args.value(2).toLatin1() + "k";
    // When mounting is not allowed, it prints "no tmpfs" and ends with 0, so the test can skip
    // instead of failing.
    if (::mount("tmpfs", QFile::encodeName(space).constData(), "tmpfs", 0, options.constData()) != 0) {
        say("no tmpfs");
        return 0;
    }
    const QDir from(args.value(0));
    for (const QString& name : from.entryList(QDir::Files))
        QFile::copy(from.filePath(name), QDir(space).filePath(name));
    setProgramFolder(space);
    CurrentDoctorCode = kDoctor;
    Clock::setToday(QDate(2010, 4, 5));
    const QString saved = QDir(space).filePath("saved.xml");
    // The earlier saved copy, whose text must survive the failed copy.
    writeBytes(saved, "the copy saved last month");
    {
        QFile filler(QDir(space).filePath("filler"));
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(4096, 'f');
        // Unbuffered 4096-byte writes go on until one falls short, leaving the file system full.
        while (filler.write(block) == block.size()) {
        }
    }
    const auto attempt = [](const char* what, const std::function<void()>& step) {
        try {
            step();
            say(QString::fromLatin1(what) + " done");
        } catch (const db::DbError& e) {
            // Each '\r' in the user text becomes '|', so the message stays on one line for
            // waitFor.
            say(QString::fromLatin1(what) + " " + e.userText().replace('\r', '|'));
        }
    };
    attempt("export", [] { fund_report::ExportReportXml("03/01/2010", "03/31/2010"); });
    // The bytes are printed as hex, so Report.xml's code-page bytes and line ends stay on one
    // line.
    say("report " + QString::fromLatin1(readBytes(reportPath()).toHex()));
    say("utf8 " + QString::fromLatin1(readBytes(utf8Path()).toHex()));
    attempt("copy", [&] { statistics::copyReportTo(readBytes(utf8Path()), saved); });
    say("saved " + QString::fromUtf8(readBytes(saved)));
    // Hidden files are listed too, so a temporary file left by either step would show up. Only the
    // filler is taken out of the list.
    QStringList left = QDir(space).entryList(QDir::Files | QDir::Hidden);
    left.removeAll("filler");
    left.sort();
    say("left " + left.join(' '));
    return 0;
});

TEST_F(ReportFiles, OnAFullDiskTheExportAndItsSavedCopySaySoInBulgarianAndKeepTheOldFiles)
{
    fillSmallPractice();
    // Last month's report, written; this month's does not fit.
    fund_report::ExportReportXml("03/31/2010", "03/31/2010");
    // Room for the practice: each file's whole KB plus 8, and 64 more in total. For example, files
    // of 10, 20 and 300 KB give 18 + 28 + 308 + 64 = 418 KB.
    qint64 kb = 0;
    for (const QFileInfo& f : QDir(ProgramFolder).entryInfoList(QDir::Files))
        kb += f.size() / 1024 + 8;
    QTemporaryDir space;
    SecondCopy copy("fullexport", {ProgramFolder, space.path(), QString::number(kb + 64)}, {"unshare", "-rm"});
    if (!copy.started())
        GTEST_SKIP() << "unshare cannot be started";
    // An empty answer means the helper printed no "export" line. The checks below decide whether
    // that is because tmpfs or a mount namespace is unavailable.
    const QString exported = copy.waitFor("export");
    if (exported.isEmpty() && copy.lines().contains("no tmpfs"))
        GTEST_SKIP() << "no tmpfs can be mounted here";
    if (exported.isEmpty() && copy.lines().isEmpty() && copy.errorOutput().contains("unshare"))
        GTEST_SKIP() << "no mount namespace here: " << copy.errorOutput().toStdString();
    // The message starts with the export's own line, then db::kMsgDiskFull after the '|' that
    // stood for '\r'.
    EXPECT_TRUE(exported.startsWith("export Файлът на отчета не може да бъде записан|" + db::kMsgDiskFull))
        << exported.toStdString() << copy.errorOutput().toStdString();
    EXPECT_FALSE(exported.contains("Unknown error")) << exported.toStdString();
    // The copied folder held the one-day export written above, so the full disk must still hold
    // those exact bytes.
    EXPECT_EQ(copy.waitFor("report").toStdString(), ("report " + readBytes(reportPath()).toHex()).toStdString());
    EXPECT_EQ(copy.waitFor("utf8").toStdString(), ("utf8 " + readBytes(utf8Path()).toHex()).toStdString());
    const QString saved = copy.waitFor("copy");
    EXPECT_TRUE(saved.startsWith("copy XML-файлът не е записан|" + db::kMsgDiskFull)) << saved.toStdString();
    EXPECT_EQ(copy.waitFor("saved").toStdString(), "saved the copy saved last month");
    // Exactly the known files remain, with no temporary file beside them.
    EXPECT_EQ(copy.waitFor("left").toStdString(), "left Report.xml Report_UTF8.xml data.mdb saved.xml tavlinora.mdb");
    EXPECT_EQ(copy.finish(), 0);
}
