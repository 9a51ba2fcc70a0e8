#include "db/database.h"
#include "db/tempcopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace tav::db;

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
