/*
 * Tests the program's start-up, from picking the program folder to the main window being ready:
 * folder paths and permissions, the help file, the window font, the doctor register and login
 * order, failures on databases that cannot be used, and the splash timing. Each test redirects
 * QSettings to a temporary directory and clears the current doctor's name and code, so nothing
 * carries over between tests. The hooks() helper replaces the register and login steps with
 * callbacks that record their order in steps_. They also capture the current doctor and owner
 * window at login, which lets a test check what loadProgram set up before the login ran. TearDown
 * clears the program-end flag a refused login leaves behind.
 */
#include "support/modal_script.h"
#include "support/previous_version.h"
#include "support/program_folder.h"

#include "db/database.h"
#include "db/paths.h"
#include "db/upgrade.h"
#include "services/globals.h"
#include "services/program.h"
#include "shell/frmmain.h"
#include "shell/helpwindow.h"
#include "shell/password.h"
#include "shell/splash.h"
#include "shell/startup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using testing_support::TestFolder;

namespace {

// Inserts a doctor into Medic on the main connection with a fixed EGN and password, so only the
// name and the code vary between tests.
void addDoctor(const QString& name, const QString& code)
{
    tav::db::Connection c = tav::db::Connection::main();
    c.insert("Medic", {"Names", "EGN", "KodMedic", "Password"}, {name, "0000000001", code, "kod111"});
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings written during a test land in settingsDir_, which is deleted with the fixture.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        // An earlier test's doctor must not be current when loadProgram starts, or the login
        // checks would see it.
        tav::CurrentDoctorCode.clear();
        tav::CurrentDoctorName.clear();
    }
    void TearDown() override
    {
        // A refused login leaves the program marked as ending; without the reset, later tests
        // would start in that state.
        if (tav::programEnding())
            testing_support::resetProgramEnd();
    }

    // Hooks that note the order of the steps; the login picks `doctor`.
    tav::StartupHooks hooks(const QString& doctor = {}, bool grant = true)
    {
        tav::StartupHooks h;
        // With the splash off, no test waits for the clock's second to turn.
        h.splash = false;
        h.registerDoctor = [this] {
            steps_ << "register";
            // The register step adds a doctor, so the login that follows has one to offer, as on a
            // real first run.
            addDoctor(QStringLiteral("Мария Иванова"), QStringLiteral("2200001"));
        };
        h.login = [this, doctor, grant](QWidget* owner) {
            steps_ << "login";
            // These are recorded before the callback changes anything, so tests see which doctor
            // loadProgram made current and which window owns the login.
            doctorAtLogin_ = tav::CurrentDoctorName;
            codeAtLogin_ = tav::CurrentDoctorCode;
            ownerAtLogin_ = owner;
            // An empty `doctor` leaves the current doctor as loadProgram set it, which is what the
            // refused-login tests use.
            if (!doctor.isEmpty())
                tav::CurrentDoctorName = doctor;
            // Returning false refuses the login, so loadProgram gives no window.
            return grant;
        };
        return h;
    }

    QTemporaryDir settingsDir_;
    QStringList steps_;
    QString doctorAtLogin_;
    QString codeAtLogin_;
    QWidget* ownerAtLogin_ = nullptr;
};

// Both "--folder X" and "--folder=X" are read; a relative folder is made absolute against the
// current directory, and no argument gives the default folder.
TEST_F(StartupTest, TheFolderComesFromTheCommandLineElseTheUsersDataFolder)
{
    EXPECT_EQ(tav::programFolderFromArguments({"tavlinora", "--folder", "/srv/practice"}), QStringLiteral("/srv/practice"));
    EXPECT_EQ(tav::programFolderFromArguments({"tavlinora", "--folder=/srv/other"}), QStringLiteral("/srv/other"));
    EXPECT_EQ(tav::programFolderFromArguments({"tavlinora"}), tav::defaultProgramFolder());
    EXPECT_EQ(tav::programFolderFromArguments({"tavlinora", "--folder", "rel"}), QDir("rel").absolutePath());
}

TEST_F(StartupTest, AFreshFolderGetsItsDatabasesAndPathsWhereverTheCurrentDirectoryIs)
{
    TestFolder base(false);
    const QString folder = base.file("new/practice");
    const QString cwd = QDir::currentPath();
    // Moving to the temp directory shows the paths do not depend on the current directory; it is
    // restored before the checks so later tests are unaffected.
    QDir::setCurrent(QDir::tempPath());
    tav::openProgramFolder(folder);
    QDir::setCurrent(cwd);
    EXPECT_EQ(tav::DatabasePath, QDir(folder).filePath("tavlinora.mdb"));
    EXPECT_EQ(tav::ReferenceDatabasePath, QDir(folder).filePath("data.mdb"));
    // This copy's work database in a folder of its own there; temp.mdb of
    // the program folder is the fund's export.
    EXPECT_EQ(QFileInfo(QFileInfo(tav::TempDatabasePath).absolutePath()).absolutePath(), QDir(folder).absolutePath());
    EXPECT_TRUE(QFileInfo(tav::TempDatabasePath).absolutePath().startsWith(QDir(folder).filePath(".work.tavlinora-tmp-")));
    EXPECT_EQ(tav::TempConnectionString,
              QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.3.51;Data Source=") + tav::TempDatabasePath + ";");
    EXPECT_EQ(tav::FundExportPath, QDir(folder).filePath("temp.mdb"));
    EXPECT_EQ(tav::ConnectionString,
              QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.3.51;Data Source=") + tav::DatabasePath + ";");
    EXPECT_TRUE(QFile::exists(tav::DatabasePath));
    EXPECT_TRUE(QFile::exists(tav::ReferenceDatabasePath));
    // Opening the folder sets the work database's path but does not create the file.
    EXPECT_FALSE(QFile::exists(tav::TempDatabasePath));
}

// The folder the program makes holds the practice: its owner's alone, also
// under a umask that gives everything to everybody.
TEST_F(StartupTest, AFolderTheProgramMakesIsTheOwnersAloneWhateverTheUmask)
{
    TestFolder base(false);
    // With umask 0, any narrowing of the modes below must come from the program itself; the old
    // mask is put back straight after.
    const mode_t before = ::umask(0);
    tav::openProgramFolder(base.file("new/practice"));
    ::umask(before);
    EXPECT_EQ(testing_support::modeOf(base.file("new")), 0700);
    EXPECT_EQ(testing_support::modeOf(base.file("new/practice")), 0700);
    EXPECT_EQ(testing_support::modeOf(tav::DatabasePath), 0600);
    EXPECT_EQ(testing_support::modeOf(tav::ReferenceDatabasePath), 0600);
    // A folder that is there already is the user's to set.
    ASSERT_TRUE(QFile::setPermissions(base.file("new/practice"), QFileDevice::Permissions(0x7755)));
    tav::openProgramFolder(base.file("new/practice"));
    EXPECT_EQ(testing_support::modeOf(base.file("new/practice")), 0755);
}

// The folder's help is the program's own after every start: delivered where
// it is missing, replaced whole where an earlier version (or a hand) left
// another, and left alone where it is this version's.
TEST_F(StartupTest, TheFolderHoldsTheProgramsOwnHelpAfterEveryStart)
{
    QFile builtIn(tav::help::builtInFile());
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    const QByteArray own = builtIn.readAll();
    QByteArray sameSize = own;
    // One byte in the middle is changed, to 'y' if it already was 'x', so the file keeps its size
    // but differs in content.
    sameSize[sameSize.size() / 2] = sameSize[sameSize.size() / 2] == 'x' ? 'y' : 'x';
    const struct {
        const char* name;
        std::optional<QByteArray> before;   // nullopt: no help file
    } cases[] = {
        {"missing", std::nullopt},
        {"an earlier version's", QByteArray("<html><body><p>Contains GeoNames data</p></body></html>")},
        {"one letter other", sameSize},
        {"empty", QByteArray()},
        {"its own", own},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestFolder base(false);
        const QString folder = base.file("practice");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString help = QDir(folder).filePath(tav::kHelpFileName);
        if (k.before) {
            QFile f(help);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*k.before);
        }
        // The inode from before is compared with the one after: only a file that already held the
        // program's own help keeps its inode, and any other is replaced by a new file.
        struct stat was {};
        const bool existed = ::stat(QFile::encodeName(help).constData(), &was) == 0;
        tav::openProgramFolder(folder);
        QFile f(help);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == own);
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(help).constData(), &now), 0);
        // Replaced by a new file, never rewritten in place; its own untouched.
        if (existed) {
            EXPECT_EQ(now.st_ino == was.st_ino, k.before == own);
        }
        if (k.before != own) {
            // Every replaced or newly delivered help file ends up with mode 0644.
            EXPECT_EQ(now.st_mode & 0777, 0644u);
        }
        // No temporary file from the replacement may stay behind, hidden ones included.
        const QStringList temps = QDir(folder).entryList({"*tavlinora-tmp-*"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(temps.isEmpty()) << temps.join(' ').toStdString();
    }
}

// Where the Liberation fonts are the only ones, the system's sans-serif is
// Liberation Mono: the windows get Liberation Sans instead. A proportional
// default stays the system's.
TEST_F(StartupTest, TheWindowsGetAProportionalFontWhereTheSystemDefaultIsFixedPitch)
{
    const QFont mono(QStringLiteral("Liberation Mono"), 9);
    // This is a precondition on the test machine's fonts: without a fixed-pitch Liberation Mono
    // the test cannot show a replacement.
    ASSERT_TRUE(QFontInfo(mono).fixedPitch());
    const QFont chosen = tav::windowFont(mono);
    EXPECT_EQ(QFontInfo(chosen).family().toStdString(), "Liberation Sans");
    EXPECT_FALSE(QFontInfo(chosen).fixedPitch());
    // Only the family changes; the 9-point size carries over.
    EXPECT_EQ(chosen.pointSizeF(), 9.0);
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Sans Narrow"}) {
        const QFont proportional(QString::fromLatin1(family), 10);
        EXPECT_EQ(tav::windowFont(proportional), proportional) << family;
    }

    // The start-up gives it to every window, from the splash on.
    struct KeepFont {
        QFont before = QApplication::font();
        ~KeepFont() { QApplication::setFont(before); }
    } keep;
    QApplication::setFont(mono);
    TestFolder folder;
    addDoctor(QStringLiteral("Мария Иванова"), QStringLiteral("2200001"));
    auto w = tav::loadProgram(folder.path(), hooks(QStringLiteral("Мария Иванова")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QFontInfo(QApplication::font()).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(w->font()).family().toStdString(), "Liberation Sans");
    EXPECT_FALSE(QFontInfo(w->font()).fixedPitch());
    // A screenshot is saved only when TAV_SCREENSHOTS names a folder.
    const QString dir = qEnvironmentVariable("TAV_SCREENSHOTS");
    if (!dir.isEmpty()) {
        w->show();
        w->grab().save(dir + "/main-window-font.png");
        w->hide();
    }
}

TEST_F(StartupTest, AnEmptyDoctorsTableShowsTheRegisterFirstThenTheLogin)
{
    TestFolder folder;
    // An empty Medic table makes loadProgram run the register before the login.
    auto w = tav::loadProgram(folder.path(), hooks(QStringLiteral("Мария Иванова")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(steps_, QStringList({"register", "login"}));
    // The login is owned by the main window, which loadProgram builds but does not show.
    EXPECT_EQ(ownerAtLogin_, w.get());
    // The mnuSlgClean item is visible and enabled after a first run with an empty table, but
    // hidden and disabled in the next test, where doctors already exist.
    EXPECT_TRUE(w->menuItem("mnuSlgClean")->isVisible());
    EXPECT_TRUE(w->menuItem("mnuSlgClean")->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Тавлинора 3.0.5 - д-р Мария Иванова"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(StartupTest, WithDoctorsTheFirstInTableOrderIsCurrentUntilTheLogin)
{
    TestFolder folder;
    // Leading and trailing spaces in the name and code are trimmed before the doctor becomes
    // current, as the checks below show.
    addDoctor(QStringLiteral("  Петър Колев "), QStringLiteral(" 2200002 "));
    addDoctor(QStringLiteral("Анна Попова"), QStringLiteral("2200001"));
    auto w = tav::loadProgram(folder.path(), hooks(QStringLiteral("Анна Попова")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(steps_, QStringList({"login"}));
    // The first row in table order is current when the login opens; the title then follows the
    // doctor chosen at login.
    EXPECT_EQ(doctorAtLogin_, QStringLiteral("Петър Колев"));
    EXPECT_EQ(codeAtLogin_, QStringLiteral("2200002"));
    EXPECT_FALSE(w->menuItem("mnuSlgClean")->isVisible());
    EXPECT_FALSE(w->menuItem("mnuSlgClean")->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Тавлинора 3.0.5 - д-р Анна Попова"));
}

TEST_F(StartupTest, FirstRunWithTheRealRegisterAndLogin)
{
    TestFolder folder;
    tav::StartupHooks h;
    h.splash = false;
    testing_support::ModalScript script;
    // The real dialogs run in order, MedicAdd and then Password; txtFields_1 to txtFields_4
    // receive the name, EGN, code and password.
    script.then("MedicAdd", [](QWidget* w) {
        const QStringList values = {"Мария Иванова", "0400001234", "2200001", "kod123"};
        for (int i = 0; i < 4; ++i)
            w->findChild<QLineEdit*>(QStringLiteral("txtFields_%1").arg(i + 1))->setText(values[i]);
        w->findChild<QPushButton*>("cmdClose")->click();
    });
    script.then("Password", [](QWidget* w) {
        auto* login = static_cast<tav::Password*>(w);
        // Entry 0 is the doctor just registered, and the code typed must match the password given
        // in the register.
        login->combo()->setCurrentIndex(0);
        login->chooseEntry(0);
        login->codeBox()->setText("kod123");
        w->findChild<QPushButton*>("OKButton")->click();
    });
    auto main = tav::loadProgram(folder.path(), h);
    EXPECT_TRUE(script.finished()) << script.seenWindows().join(",").toStdString();
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().join(",").toStdString();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Тавлинора 3.0.5 - д-р Мария Иванова"));
    EXPECT_EQ(tav::CurrentDoctorCode, QStringLiteral("2200001"));
    EXPECT_TRUE(main->menuItem("mnuSlgClean")->isVisible());
}

TEST_F(StartupTest, ARefusedLoginLeavesNoWindow)
{
    TestFolder folder;
    addDoctor(QStringLiteral("Петър Колев"), QStringLiteral("2200002"));
    // A refused login gives nullptr and marks the program as ending; the flag is reset here
    // because a second load follows in the same test.
    EXPECT_EQ(tav::loadProgram(folder.path(), hooks({}, false)), nullptr);
    EXPECT_TRUE(tav::programEnding());
    testing_support::resetProgramEnd();

    // The same on a first run: the register, then a refused login.
    TestFolder fresh;
    steps_.clear();
    EXPECT_EQ(tav::loadProgram(fresh.path(), hooks({}, false)), nullptr);
    EXPECT_EQ(steps_, QStringList({"register", "login"}));
    EXPECT_TRUE(tav::programEnding());
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedIsAnError)
{
    TestFolder folder;
    // The folder's main database file is overwritten with text, so it cannot be opened as a
    // database.
    QFile f(tav::DatabasePath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("повреден файл").repeated(200));
    f.close();
    try {
        tav::loadProgram(folder.path(), hooks());
        ADD_FAILURE() << "a damaged database was opened";
    } catch (const tav::db::DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        // The message for the user names the file with native separators.
        EXPECT_TRUE(e.userText().contains(QDir::toNativeSeparators(tav::DatabasePath))) << e.what();
    }
    // The error comes before either hook runs.
    EXPECT_TRUE(steps_.isEmpty());
}

TEST_F(StartupTest, AFileThatCannotBeBroughtToThisVersionStopsTheStartUntouched)
{
    const std::function<void()> makers[] = {
        [] {   // written by a newer program
            tav::db::Connection raw(tav::DatabasePath, tav::db::OpenMode::ReadWrite);
            // Writing a user_version one above what this build knows marks the file as written by
            // a newer program.
            raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(tav::db::currentVersion(tav::db::DatabaseKind::Main) + 1));
        },
        [] {   // an old file whose upgrade fails
            testing_support::makeVersion1Database(tav::DatabasePath, tav::db::DatabaseKind::Main);
            // Every upgrade step throws, standing in for a failure part-way through an upgrade.
            tav::db::setUpgradeStepHook([](tav::db::DatabaseKind, int) { throw tav::db::DbError("injected", "disk full"); });
        },
    };
    for (const auto& make : makers) {
        TestFolder folder;
        make();
        QFile f(tav::DatabasePath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        steps_.clear();
        try {
            tav::loadProgram(folder.path(), hooks());
            ADD_FAILURE() << "the program started on a file it cannot use";
        } catch (const tav::db::DbError& e) {
            EXPECT_TRUE(e.userText().contains(QStringLiteral("версия"))) << e.what();
        }
        // The hook is cleared after the catch, so the next maker and later tests upgrade normally.
        tav::db::setUpgradeStepHook({});
        EXPECT_TRUE(steps_.isEmpty());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file must be byte for byte as before: a failed upgrade leaves no partial change.
        EXPECT_EQ(f.readAll(), before);
    }
}

TEST_F(StartupTest, TheSplashStaysUntilTheClocksSecondChanges)
{
    struct Case {
        int from;
        int to;
    };
    // Going from 59 to 0 shows that a wrap at the minute counts as a change too.
    for (const Case c : {Case{59, 0}, Case{12, 13}}) {
        int reads = 0;
        bool shownWhileWaiting = false;
        tav::showSplashUntilNextSecond([&] {
            ++reads;
            tav::Splash* s = tav::Splash::instance();
            shownWhileWaiting = shownWhileWaiting || (s && s->isVisible());
            // Reads 1 to 3 return `from` and read 4 returns `to`, so stopping after exactly four
            // reads shows the wait lasts until the second changes, and no longer.
            return reads < 4 ? c.from : c.to;
        });
        EXPECT_EQ(reads, 4) << c.from;
        EXPECT_TRUE(shownWhileWaiting);
        EXPECT_EQ(tav::Splash::instance(), nullptr);
    }
    // A clock that stands still keeps it up no longer than a second.
    QElapsedTimer t;
    t.start();
    // A clock that never changes still ends the wait; the 1500 ms limit leaves room for timing
    // jitter above one second.
    tav::showSplashUntilNextSecond([] { return 30; });
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_EQ(tav::Splash::instance(), nullptr);

    // The real clock: under a second.
    t.restart();
    tav::showSplashUntilNextSecond();
    EXPECT_LT(t.elapsed(), 1100);
}

TEST_F(StartupTest, TheSplashShowsNameVersionAndPlatform)
{
    // showShared makes the single splash that Splash::instance() returns until unloadShared.
    tav::Splash* s = tav::Splash::showShared();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->productName()->text(), QStringLiteral("Тавлинора"));
    EXPECT_EQ(s->version()->text(), QStringLiteral("Version 3.0.5"));
    EXPECT_EQ(s->platform()->text(), QStringLiteral("Linux"));
    EXPECT_NE(s->findChild<QWidget*>("Frame1"), nullptr);
    EXPECT_FALSE(s->findChild<QLabel*>("imgLogo")->pixmap().isNull());
    const QString dir = qEnvironmentVariable("TAV_SCREENSHOTS");
    if (!dir.isEmpty())
        s->grab().save(dir + "/splash.png");
    tav::Splash::unloadShared();
    EXPECT_EQ(tav::Splash::instance(), nullptr);
    // A second unloadShared with no splash shown must do nothing.
    tav::Splash::unloadShared();   // twice is harmless
}

} // namespace
