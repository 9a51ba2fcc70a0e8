#include "db/database.h"
#include "db/tempcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace tav::db;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The hidden entries of a folder: what the program makes there meanwhile.
QStringList hidden(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

// Names as long as a file system takes, or nearly: two-byte Cyrillic
// letters, three-byte signs.
const struct {
    const char* what;
    QString name;
} kLongNames[] = {
    {"255 bytes", QString(125, QChar(0x0430)) + QStringLiteral("1.xml")},
    {"234 bytes", QString(115, QChar(0x0436)) + QStringLiteral(".xml")},
    {"255 bytes of three-byte signs", QStringLiteral("12") + QString(83, QChar(0x20AC)) + QStringLiteral(".xml")},
    {"a short name", QStringLiteral("report.xml")},
};

// A temporary name of the file `name` that the file system takes, with room
// for the engine's journal beside it, whole letters only, and the program's
// own.
void expectFittingOwnName(const QString& fileName, const QString& name, const char* what)
{
    const QByteArray bytes = QFile::encodeName(fileName);
    EXPECT_TRUE(isOwnTempName(fileName)) << what << ": " << bytes.constData();
    EXPECT_LE(bytes.size() + qsizetype(sizeof "-journal") - 1, 255) << what;
    // A letter cut in half would be a replacement character, which the
    // name lacks.
    const QString stem = fileName.mid(1).chopped(kOwnTempMarker.size() + 6);
    EXPECT_TRUE(!stem.isEmpty() && name.startsWith(stem)) << what << ": " << bytes.constData();
}

} // namespace

TEST(TempNames, AWholeFileOfALongNameIsWrittenUnderATempNameOfTheProgramsOwn)
{
    for (const auto& c : kLongNames) {
        QTemporaryDir dir;
        const QString target = QDir(dir.path()).filePath(c.name);
        if (c.name.size() > 100) {
            ASSERT_GE(QFile::encodeName(c.name).size(), 234) << c.what;
        }
        try {
            WholeFile out(target, QStringLiteral("failed"));
            out.write("<report/>");
            out.flush();
            const QStringList temps = hidden(dir.path());
            ASSERT_EQ(temps.size(), 1) << c.what;
            expectFittingOwnName(temps.first(), c.name, c.what);
            // Held while it is being written: no tidying takes it.
            EXPECT_TRUE(removeStaleTempFiles(dir.path()).isEmpty()) << c.what;
            out.commit();
        } catch (const DbError& e) {
            ADD_FAILURE() << c.what << ": " << e.userText().toStdString();
        }
        EXPECT_EQ(bytesOf(target), QByteArray("<report/>")) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), c.name.toStdString())
            << c.what;
    }
}

TEST(TempNames, ATempCopyOfALongNameFitsAndIsTheProgramsOwn)
{
    for (const auto& c : kLongNames) {
        QTemporaryDir dir;
        const QString target = QDir(dir.path()).filePath(c.name);
        try {
            TempCopy copy(target);
            expectFittingOwnName(QFileInfo(copy.path()).fileName(), c.name, c.what);
            EXPECT_TRUE(removeStaleTempFiles(dir.path()).isEmpty()) << c.what;
            QFile f(copy.path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.what;
            f.write("copy");
            f.close();
            copy.sync();
            copy.replace(target);
        } catch (const DbError& e) {
            ADD_FAILURE() << c.what << ": " << e.userText().toStdString();
        }
        EXPECT_EQ(bytesOf(target), QByteArray("copy")) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), c.name.toStdString())
            << c.what;
    }
}

TEST(FileErrors, TheUsualCausesAreToldInBulgarianOthersInTheSystemsWords)
{
    const struct {
        int error;
        QString reason;
    } cases[] = {
        {ENOENT, QStringLiteral("Папката не съществува")},
        {ENOTDIR, QStringLiteral("Част от пътя не е папка")},
        {EACCES, QStringLiteral("Няма права за запис")},
        {EPERM, QStringLiteral("Няма права за запис")},
        {EROFS, QStringLiteral("Дискът е само за четене")},
        {ENOSPC, kMsgDiskFull},
        {EDQUOT, kMsgDiskFull},
        {ENAMETOOLONG, QStringLiteral("Името на файла е твърде дълго")},
        {EISDIR, QStringLiteral("Това е папка, а не файл")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileErrorReason(c.error).toStdString(), c.reason.toStdString()) << c.error;
    EXPECT_EQ(fileErrorReason(EIO), QString::fromLocal8Bit(std::strerror(EIO)));
}

TEST(FileErrors, AFileThatCannotBeMadeSaysWhyInBulgarianAndNamesItsPlace)
{
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath("missing");
    const QString target = QDir(missing).filePath("copy.arh");
    try {
        TempCopy copy(target);
        ADD_FAILURE() << "a copy was made in a missing folder";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.userText().endsWith(missing + QStringLiteral(": Папката не съществува"))) << e.userText().toStdString();
    }
    try {
        WholeFile out(target, QStringLiteral("Не е записан"));
        ADD_FAILURE() << "a file was begun in a missing folder";
    } catch (const DbError& e) {
        EXPECT_EQ(e.userText().toStdString(),
                  (QStringLiteral("Не е записан\r") + target + QStringLiteral(": Папката не съществува")).toStdString());
    }
}
