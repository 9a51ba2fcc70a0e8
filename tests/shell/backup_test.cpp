/*
 * Exercises backup and restore of the main database inside a per-test program folder.
 * backupDatabase copies the database to an archive path, and restoreDatabase copies an archive
 * back over it. The tests compare whole files byte for byte, count doctors through the main
 * connection, and check that no hidden temporary siblings remain. A refused restore must raise
 * DbError with a matching message and leave the database unchanged. The dialog tests move HOME and
 * XDG_CONFIG_HOME to a temporary folder, then let a ModalScript read the shown file dialog and
 * accept it.
 */
#include "support/program_folder.h"

#include "db/database.h"
#include "db/paths.h"
#include "db/values.h"
#include "services/language.h"
#include "shell/backup.h"
#include "support/database_content.h"
#include "support/modal_script.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

using testing_support::ModalScript;
using testing_support::TestFolder;
using testing_support::contentOf;

namespace {

// A file that cannot be opened yields an empty array, so a missing file and an empty file compare
// equal here.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from this helper; the calling test goes on after a
    // failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The connection is a local that ends on return. Callers can therefore count rows right before or
// after restoreDatabase without keeping the database open, which
// RestoreIsRefusedWhileTheDatabaseIsOpen shows restore refuses.
int doctors()
{
    tav::db::Connection c = tav::db::Connection::main();
    return c.scalar("SELECT count(*) FROM Medic").toInt();
}

void addDoctor(const QString& name)
{
    tav::db::Connection c = tav::db::Connection::main();
    // Every doctor gets the same KodMedic and Password; the round-trip test adds two such rows and
    // counts 2, so the same code twice is accepted.
    c.insert("Medic", {"Names", "KodMedic", "Password"}, {name, "2200001", "kod111"});
}

class BackupTest : public ::testing::Test {
protected:
    // Left-over temporary copies next to a file.
    static QStringList strays(const QString& folder)
    {
        // The first pattern matches a hidden name ending in a dot and exactly six characters, as
        // ".practice.arh.Ab12Cd". Both patterns begin with a dot, so QDir::Hidden is needed to
        // list them.
        return QDir(folder).entryList({QStringLiteral(".*.??????"), QStringLiteral(".*.tavlinora-tmp-*")}, QDir::Files | QDir::Hidden);
    }
    // Gives each test its own folder; file() builds a path inside it and path() names the folder
    // itself.
    TestFolder folder_;
};

TEST_F(BackupTest, BackupAndRestoreRoundTrip)
{
    addDoctor("Мария Иванова");
    const QString archive = folder_.file("practice.arh");
    tav::backup::backupDatabase(archive);
    ASSERT_FALSE(contentOf(archive).isEmpty());
    // The archive must be an exact byte copy of the database file, not an export of its rows.
    EXPECT_EQ(contentOf(archive).toStdString(), contentOf(tav::DatabasePath).toStdString());

    addDoctor("Петър Колев");
    ASSERT_EQ(doctors(), 2);
    // The count goes from 2 back to 1 because the archive was taken before the second doctor was
    // added.
    tav::backup::restoreDatabase(archive);
    EXPECT_EQ(doctors(), 1);
    EXPECT_EQ(contentOf(archive).toStdString(), contentOf(tav::DatabasePath).toStdString());
    // A restore that copies through a temporary sibling must rename or remove it before returning.
    EXPECT_TRUE(strays(folder_.path()).isEmpty());
}

TEST_F(BackupTest, AnArchiveNamedAsLongAsTheFileSystemTakesIsMade)
{
    QTemporaryDir stick;
    // The byte counts are UTF-8 lengths. 124 two-byte letters plus 7 ASCII bytes make 255, the
    // usual name limit. 115 letters plus 4 bytes make 234. Both archives must still be written
    // whole.
    for (const QString& name : {QString(124, QChar(0x0430)) + QStringLiteral("1.arh.1"),    // 255 bytes
                                QString(115, QChar(0x0436)) + QStringLiteral(".arh")}) {   // 234 bytes
        const QString archive = QDir(stick.path()).filePath(name);
        try {
            tav::backup::backupDatabase(archive);
        } catch (const tav::db::DbError& e) {
            ADD_FAILURE() << QFile::encodeName(name).size() << " bytes: " << e.userText().toStdString();
        }
        EXPECT_EQ(contentOf(archive).toStdString(), contentOf(tav::DatabasePath).toStdString());
    }
    EXPECT_TRUE(strays(stick.path()).isEmpty()) << strays(stick.path()).join(' ').toStdString();
    // Only the two archives may remain, hidden files included.
    EXPECT_EQ(QDir(stick.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(BackupTest, BackupReplacesAnExistingFileWithoutAsking)
{
    const QString archive = folder_.file("practice.arh");
    // The old content is 200000 bytes. If it were not truncated, any of it past the database's
    // length would remain and the comparison would fail.
    writeBytes(archive, QByteArray(200000, 'x'));
    tav::backup::backupDatabase(archive);
    ASSERT_FALSE(contentOf(archive).isEmpty());
    EXPECT_EQ(contentOf(archive).toStdString(), contentOf(tav::DatabasePath).toStdString());
}

TEST_F(BackupTest, RestoreRefusesWhatIsNotTheProgramsData)
{
    addDoctor("Мария Иванова");
    // Snapshot taken before any refused restore, to prove each refusal wrote nothing.
    const QByteArray before = bytesOf(tav::DatabasePath);
    const QString text = folder_.file("notes.arh");
    writeBytes(text, QByteArray("Това не е база данни.\n").repeated(100));
    const QString archive = folder_.file("good.arh");
    tav::backup::backupDatabase(archive);
    const QString cut = folder_.file("cut.arh");
    // The first 4196 bytes of a real archive begin like a valid file but lack the rest.
    writeBytes(cut, bytesOf(archive).left(4096 + 100));
    const QString empty = folder_.file("empty.arh");
    writeBytes(empty, QByteArray());

    struct Case {
        const char* what;
        QString file;
        const char* message;
    };
    // The first four cases exist but are not archives and share one message. A missing path and a
    // folder path share the other.
    const std::vector<Case> cases = {
        {"the reference database", tav::ReferenceDatabasePath, "не е архив на данните"},
        {"a text file", text, "не е архив на данните"},
        {"an empty file", empty, "не е архив на данните"},
        {"a cut copy", cut, "не е архив на данните"},
        {"a missing file", folder_.file("none.arh"), "не е намерен"},
        {"a folder", folder_.path(), "не е намерен"},
    };
    for (const Case& c : cases) {
        try {
            tav::backup::restoreDatabase(c.file);
            // Reached only if restoreDatabase returned without throwing.
            ADD_FAILURE() << c.what << " was restored";
        } catch (const tav::db::DbError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << c.what << ": " << e.what();
        }
        // Checked for every case, whether or not the restore threw.
        EXPECT_EQ(bytesOf(tav::DatabasePath), before) << c.what;
    }
    EXPECT_EQ(doctors(), 1);
    EXPECT_TRUE(strays(folder_.path()).isEmpty());
}

TEST_F(BackupTest, RestoreIsRefusedWhileTheDatabaseIsOpen)
{
    const QString archive = folder_.file("practice.arh");
    tav::backup::backupDatabase(archive);
    addDoctor("Мария Иванова");
    const QByteArray before = bytesOf(tav::DatabasePath);
    {
        tav::db::Connection open = tav::db::Connection::main();
        // While this Connection lives, the database counts as open in this process. Restore must
        // refuse and name the file with native separators.
        EXPECT_TRUE(tav::backup::isOpenInProcess(tav::DatabasePath));
        try {
            tav::backup::restoreDatabase(archive);
            ADD_FAILURE() << "restored over an open database";
        } catch (const tav::db::DbError& e) {
            EXPECT_TRUE(e.userText().contains("Файл: " + QDir::toNativeSeparators(tav::DatabasePath) + " (данните на практиката)"))
                << e.userText().toStdString();
        }
    }
    // Once the block's connection is gone, the database no longer counts as open.
    EXPECT_FALSE(tav::backup::isOpenInProcess(tav::DatabasePath));
    EXPECT_EQ(bytesOf(tav::DatabasePath), before);
}

TEST_F(BackupTest, AFailedBackupLeavesBothFilesWhole)
{
    const QByteArray db = bytesOf(tav::DatabasePath);
    // A folder in the place of the file: the rename over it fails.
    const QString occupied = folder_.file("occupied.arh");
    // The folder has a child so it is not empty, and renaming a file over it cannot succeed.
    ASSERT_TRUE(QDir().mkpath(occupied + "/inside"));
    writeBytes(occupied + "/inside/keep.txt", "keep");
    EXPECT_THROW(tav::backup::backupDatabase(occupied), tav::db::DbError);
    // The failed backup must not remove or alter what the folder holds.
    EXPECT_EQ(bytesOf(occupied + "/inside/keep.txt"), QByteArray("keep"));

    // A folder that does not exist.
    try {
        tav::backup::backupDatabase(folder_.file("no/such/folder/copy.arh"));
        ADD_FAILURE() << "backup into a missing folder succeeded";
    } catch (const tav::db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Архивът не е записан"))) << e.what();
    }
    // A failed backup never touches the source database.
    EXPECT_EQ(bytesOf(tav::DatabasePath), db);
    EXPECT_TRUE(strays(folder_.path()).isEmpty());

    // Nothing to copy: the old archive stays as it was.
    const QString archive = folder_.file("old.arh");
    writeBytes(archive, "old archive");
    // Without a database file, backup must fail before it writes anything to the archive path.
    QFile::remove(tav::DatabasePath);
    try {
        tav::backup::backupDatabase(archive);
        ADD_FAILURE() << "backup without a database succeeded";
    } catch (const tav::db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Липсва файлът на базата данни"))) << e.what();
    }
    EXPECT_EQ(bytesOf(archive), QByteArray("old archive"));
}

TEST_F(BackupTest, RestoreDropsAJournalLeftForTheReplacedFile)
{
    const QString archive = folder_.file("practice.arh");
    tav::backup::backupDatabase(archive);
    const QString journal = tav::DatabasePath + "-journal";
    // The journal named after the database must be deleted by restore. The count of 0 shows the
    // restored file is the archive, taken before any doctor existed.
    writeBytes(journal, QByteArray(512, '\0'));
    tav::backup::restoreDatabase(archive);
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(doctors(), 0);
}

// A home folder of the test's own, with no Documents folder in it.
class OwnHome {
public:
    // qgetenv gives a null array for an unset variable; the destructor uses that to unset
    // XDG_CONFIG_HOME again.
    OwnHome() : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME"))
    {
        // QStandardPaths on Unix derives the home and config locations from these variables. dir_
        // is declared first, so it is constructed before this body runs.
        qputenv("HOME", QFile::encodeName(dir_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(".config")));
    }
    ~OwnHome()
    {
        qputenv("HOME", home_);
        if (config_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config_);
    }
    // Made absolute so it compares equal to the paths the requests and the dialog return.
    QString path() const { return QDir(dir_.path()).absolutePath(); }

private:
    QTemporaryDir dir_;
    QByteArray home_;
    QByteArray config_;
};

TEST(BackupDialogs, WithoutADocumentsFolderTheHomeFolderAndAnArchiveName)
{
    OwnHome home;
    // The fixed date makes the proposed archive name predictable; it is cleared again after the
    // dialog.
    tav::Clock::setToday(QDate(2026, 3, 5));
    tav::installBulgarian();
    const tav::backup::FileRequest save = tav::backup::backupRequest();
    // No Documents folder exists yet, so the start folder falls back to the home folder.
    EXPECT_EQ(save.folder, home.path());
    EXPECT_EQ(save.fileName, QStringLiteral("tavlinora-2026-03-05.arh"));
    const tav::backup::FileRequest open = tav::backup::restoreRequest();
    EXPECT_EQ(open.folder, home.path());
    // A restore has no name to propose.
    EXPECT_TRUE(open.fileName.isEmpty());

    // The dialog itself: in the home folder with the name proposed, in
    // Bulgarian; Enter takes that name in that folder.
    QString folderShown, nameShown, lookIn, nameLabel;
    ModalScript script;
    script.then("dlgCommonDialog", [&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        folderShown = dlg->directory().absolutePath();
        if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit"))
            nameShown = edit->text();
        if (auto* label = dlg->findChild<QLabel*>("lookInLabel"))
            lookIn = label->text();
        if (auto* label = dlg->findChild<QLabel*>("fileNameLabel"))
            nameLabel = label->text();
        // Saves a picture of the dialog only when TAV_SCREENSHOTS names a folder.
        if (const QString dir = qEnvironmentVariable("TAV_SCREENSHOTS"); !dir.isEmpty())
            dlg->grab().save(dir + "/backup_dialog.png");
        // Accepting without editing takes the proposed name in the shown folder.
        static_cast<QDialog*>(dlg)->accept();   // as Enter does
    });
    // Blocks in the modal dialog until the script's callback accepts it.
    const QString chosen = tav::backup::chooseFile(nullptr, save);
    EXPECT_TRUE(script.finished());
    // Language, locale and clock are reset here so the later checks and tests run with the
    // defaults.
    tav::removeBulgarian();
    QLocale::setDefault(QLocale::c());
    tav::Clock::setToday(QDate());
    EXPECT_EQ(folderShown, home.path());
    EXPECT_EQ(nameShown, save.fileName);
    EXPECT_EQ(chosen, QDir(home.path()).filePath(save.fileName));
    // These labels come from Qt's own dialog, so they show that its translation was installed too.
    EXPECT_EQ(lookIn, QStringLiteral("Преглед на:"));
    EXPECT_EQ(nameLabel, QStringLiteral("Име на &файла:"));

    // With a Documents folder the dialogs open there.
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    // Once Documents exists, both requests start there instead of in home.
    EXPECT_EQ(tav::backup::backupRequest().folder, QDir(home.path()).filePath("Documents"));
    EXPECT_EQ(tav::backup::restoreRequest().folder, QDir(home.path()).filePath("Documents"));
}

TEST(BackupDialogs, TitlesFiltersAndStartFolder)
{
    // Runs in the real environment, so only relations are checked: the folder equals startFolder()
    // and exists.
    const tav::backup::FileRequest save = tav::backup::backupRequest();
    EXPECT_EQ(save.title, QStringLiteral("Съхранение на данни"));
    EXPECT_TRUE(save.save);
    const tav::backup::FileRequest open = tav::backup::restoreRequest();
    EXPECT_EQ(open.title, QStringLiteral("Зареждане на данни"));
    EXPECT_FALSE(open.save);
    for (const auto& r : {save, open}) {
        EXPECT_EQ(r.filter, QStringLiteral("Архивни файлове (*.arh);;Всички файлове (*.*)"));
        EXPECT_EQ(r.folder, tav::backup::startFolder());
        EXPECT_TRUE(QFileInfo(r.folder).isDir());
    }
    EXPECT_TRUE(save.fileName.endsWith(".arh"));
}

} // namespace
