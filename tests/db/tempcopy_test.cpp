#include "db/database.h"
#include "db/tempcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

namespace {

// Runs `tidy` on a thread of its own; false when it has not returned within
// a few seconds. A tidy-up stuck in the open of a pipe is then let go by
// opening the pipe's other end, so that no thread is left behind.
bool returnsAtOnce(std::function<void()> tidy, const QStringList& pipes)
{
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread worker([tidy = std::move(tidy), finished] {
        tidy();
        finished->set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        for (const QString& pipe : pipes) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    worker.join();
    return inTime;
}

bool isPipe(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

// Anyone may make a pipe of a temporary file's name in a shared folder (the
// system's temporary one): a start-up, a save or a backup tidying there
// neither waits on it nor removes it, and still removes what a killed run
// left.
TEST(StaleTempFiles, APipeNamedLikeATemporaryFileNeitherHoldsUpTheTidyUpNorGoes)
{
    const struct {
        const char* what;
        bool save;   // the tidy-up a save makes in its folder, or the one of a start-up
    } cases[] = {{"start-up", false}, {"save", true}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QDir d(dir.path());
        const QString pipe = d.filePath(".report.xml.tavlinora-tmp-Ab12Cd");
        const QString journalPipe = d.filePath(".gone.arh.tavlinora-tmp-Zz99Yy-journal");
        const QString linkToPipe = d.filePath(".link.arh.tavlinora-tmp-Lk00Lk");
        for (const QString& p : {pipe, journalPipe})
            ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0666), 0) << std::strerror(errno);
        ASSERT_TRUE(QFile::link(pipe, linkToPipe));
        const QString stale = d.filePath(".report.xml.tavlinora-tmp-Q1w2E3");
        {
            QFile f(stale);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("killed");
        }
        QStringList removed;
        QString failure;
        const QString target = d.filePath("report.xml");
        const bool inTime = returnsAtOnce(
            [&] {
                if (!c.save) {
                    removed = removeStaleTempFiles(d.path());
                    return;
                }
                try {
                    WholeFile out(target, QStringLiteral("failed"));
                    out.write("<report/>");
                    out.commit();
                } catch (const DbError& e) {
                    failure = e.userText();
                }
            },
            {pipe, journalPipe});
        EXPECT_TRUE(inTime) << c.what << ": the tidy-up waited on a pipe";
        EXPECT_TRUE(isPipe(pipe)) << c.what;
        EXPECT_TRUE(isPipe(journalPipe)) << c.what;
        EXPECT_TRUE(QFileInfo(linkToPipe).isSymLink()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(stale)) << c.what;
        if (c.save) {
            EXPECT_EQ(failure.toStdString(), "") << c.what;
            EXPECT_EQ(bytesOf(target), QByteArray("<report/>")) << c.what;
        } else {
            EXPECT_EQ(removed.join(' ').toStdString(), QFileInfo(stale).fileName().toStdString()) << c.what;
        }
    }
}
