// The copy of the fund report saved where the doctor names it.

#include "support/program_folder.h"
#include "support/read_only_disk.h"
#include "support/second_copy.h"

#include "db/database.h"
#include "db/tempcopy.h"
#include "statistics/periodcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace tav;
using testing_support::RegisterHelper;
using testing_support::SecondCopy;
using testing_support::TestFolder;
using testing_support::say;

namespace {

const QByteArray kReport = QByteArrayLiteral("\xEF\xBB\xBF<?xml version=\"1.0\"?><report/>");

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void make(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// What the user is told when the copy cannot be saved there; "" when it was saved.
QString saving(const QString& target)
{
    try {
        statistics::copyReportTo(kReport, target);
        return {};
    } catch (const db::DbError& e) {
        return e.userText();
    }
}

class SavedCopy : public ::testing::Test {
protected:
    TestFolder program_{false};
    QTemporaryDir place_;
    QString at(const QString& name) const { return place_.filePath(name); }
};

} // namespace

TEST_F(SavedCopy, ASaveRemovesWhatAKilledSaveLeftThereNotWhatAnotherCopyIsMakingNorTheUsersFiles)
{
    // Last month's save, killed while it wrote: the whole report, hidden.
    make(at(".2300012345-022010.xml.tavlinora-tmp-Q1w2E3"), QByteArray(300000, 'x'));
    // A backup killed there, with the engine's journal beside it.
    make(at(".practice.arh.tavlinora-tmp-a1B2c3"), "archive");
    make(at(".practice.arh.tavlinora-tmp-a1B2c3-journal"), "journal");
    // The user's files, however like ours their names look.
    const QStringList users = {".notes", ".report.xml.tavlinora-tmp-1234567", ".tavlinora-tmp-Q1w2E3",
                               "report.xml.tavlinora-tmp-Q1w2E3", "2300012345-022010.xml", ".x.tavlinora-tmp-ab"};
    for (const QString& name : users)
        make(at(name), name.toUtf8());
    // The report another copy is saving there now.
    std::optional<db::WholeFile> other(std::in_place, at("his.xml"), QStringLiteral("failed"));
    const QStringList before = QDir(place_.path()).entryList({".his.xml.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(before.size(), 1);

    EXPECT_EQ(saving(at("2300012345-032010.xml")).toStdString(), "");
    EXPECT_EQ(bytesOf(at("2300012345-032010.xml")), kReport);
    QStringList expected = users;
    expected << before.first() << "2300012345-032010.xml";
    expected.sort();
    EXPECT_EQ(QDir(place_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString(),
              expected.join(' ').toStdString());
    for (const QString& name : users)
        EXPECT_EQ(bytesOf(at(name)), name.toUtf8()) << name.toStdString();

    other->write("his report");
    other->commit();
    other.reset();
    EXPECT_EQ(bytesOf(at("his.xml")), QByteArray("his report"));
}

TEST_F(SavedCopy, NamesAsLongAsTheFileSystemTakesSaveAsBefore)
{
    for (const QString& name : {QString(125, QChar(0x0430)) + QStringLiteral("1.xml"),     // 255 bytes
                                QString(115, QChar(0x0436)) + QStringLiteral(".xml")}) {   // 234 bytes
        EXPECT_EQ(saving(at(name)).toStdString(), "") << QFile::encodeName(name).size();
        EXPECT_EQ(bytesOf(at(name)), kReport);
    }
    EXPECT_EQ(QDir(place_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(SavedCopy, AFailedSaveSaysWhyInBulgarianAndNamesTheFile)
{
    ASSERT_TRUE(QDir(place_.path()).mkdir("taken.xml"));
    const struct {
        QString target, reason;
    } cases[] = {
        {at("missing/report.xml"), QStringLiteral("Папката не съществува")},
        {at("taken.xml"), QStringLiteral("Това е папка, а не файл")},
        {at(QString(126, QChar(0x0430)) + QStringLiteral(".xml")), QStringLiteral("Името на файла е твърде дълго")},
    };
    for (const auto& c : cases) {
        const QString said = saving(c.target);
        EXPECT_EQ(said.toStdString(), (QStringLiteral("XML-файлът не е записан\r") + c.target + QStringLiteral(": ")
                                       + c.reason).toStdString());
        EXPECT_FALSE(QFileInfo(c.target).isFile());
    }
    EXPECT_EQ(QDir(place_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"taken.xml"});
}

// nowrite: as a user that is not root (root writes everywhere), saves the
// copy into a folder of its own that it may not write, and says the message.
const RegisterHelper kNoWrite("nowrite", [](const QStringList&) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        say("no other user");
        return 0;
    }
    QTemporaryDir place;
    if (!place.isValid() || !QFile::setPermissions(place.path(), QFile::ReadOwner | QFile::ExeOwner)) {
        say("no folder");
        return 0;
    }
    const QString target = QDir(place.path()).filePath("report.xml");
    say("said " + saving(target).replace('\r', '|'));
    say("target " + target);
    QFile::setPermissions(place.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return 0;
});

TEST(SavedCopyWithoutRights, AFolderTheUserMayNotWriteIsSaidSoInBulgarian)
{
    SecondCopy copy("nowrite", {});
    ASSERT_TRUE(copy.started());
    const QString said = copy.waitFor("said");
    if (said.isEmpty() && (copy.lines().contains("no other user") || copy.lines().contains("no folder")))
        GTEST_SKIP() << copy.lines().join('\n').toStdString();
    const QString target = copy.waitFor("target").mid(7);
    EXPECT_EQ(said.toStdString(),
              ("said XML-файлът не е записан|" + target + ": Няма права за запис").toStdString())
        << copy.errorOutput().toStdString();
    EXPECT_EQ(copy.finish(), 0);
}

// readonly SPACE: a small file system mounted at SPACE that holds last
// month's copy, then made read-only; saves the copy over it and under a new
// name, and says the messages.
const RegisterHelper kReadOnly("readonly", [](const QStringList& args) {
    if (const QString failed = testing_support::mountReadOnlyDiskHolding(args.value(0), "report.xml", "last month");
        !failed.isEmpty()) {
        say(failed);
        return failed == "no file" ? 1 : 0;
    }
    const QString last = QDir(args.value(0)).filePath("report.xml");
    for (const QString& name : {QStringLiteral("report.xml"), QStringLiteral("new.xml")})
        say("said " + saving(QDir(args.value(0)).filePath(name)).replace('\r', '|'));
    say("kept " + QString::fromLatin1(bytesOf(last)));
    return 0;
});

// A read-only disk is named as such, also where the file is there already
// and the user may write it by its modes.
TEST(SavedCopyOnAReadOnlyDisk, IsSaidSoInBulgarianWhetherTheFileIsThereOrNew)
{
    QTemporaryDir space;
    SecondCopy copy("readonly", {space.path()}, {"unshare", "-rm"});
    if (!copy.started())
        GTEST_SKIP() << "unshare cannot be started";
    const QString first = copy.waitFor("said");
    if (const QString missing = testing_support::readOnlyDiskMissing(copy, first); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString second = copy.waitFor("said");
    const QString said = "said XML-файлът не е записан|" + QDir(space.path()).path() + "/";
    EXPECT_EQ(first.toStdString(), (said + "report.xml: Дискът е само за четене").toStdString())
        << copy.errorOutput().toStdString();
    EXPECT_EQ(second.toStdString(), (said + "new.xml: Дискът е само за четене").toStdString());
    EXPECT_EQ(copy.waitFor("kept").toStdString(), "kept last month");
    EXPECT_EQ(copy.finish(), 0);
}
