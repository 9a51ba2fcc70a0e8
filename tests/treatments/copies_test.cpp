// The treatment form's saves and the other writes of the treatments while
// another copy of the program commits again and again on the same practice:
// each waits for the other's write to end, none is refused as "in use".

#include "fixtures.h"

#include "databind/datacontrol.h"
#include "databind/datagrid.h"
#include "db/paths.h"
#include "db/values.h"
#include "patients/prompts.h"
#include "patients/seekname.h"
#include "services/globals.h"
#include "statistics/preparation.h"
#include "support/program_folder.h"
#include "support/second_copy.h"
#include "treatments/denhelp.h"
#include "treatments/sheetprep.h"
#include "treatments/treatmentrecord.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace tav;
using namespace treatments_test;
using testing_support::CommittingCopy;
using testing_support::SecondCopy;
using testing_support::TestFolder;

namespace {

constexpr int kSaves = 200;
constexpr int kKodHelp = 5;   // the grid's "Код дейн."

// The shortcut typed into the new line's code cell, and Enter.
void enterOnNewLine(DenHelp* f, const QString& shortcut)
{
    DataGrid* grid = f->grid();
    grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, kKodHelp));
    ASSERT_TRUE(grid->editCell(kKodHelp));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (!e->isHidden())
            editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, shortcut);
    QTest::keyClick(editor, Qt::Key_Return);
}

// visits FILE COPY COUNT: a copy of the program logged in as doctor 220001
// receiving COUNT patients one after another, once told "go": the form opens
// (the sheet number is counted), the doctor types a moment, then the visit
// stores a treatment and a referral as the form and the referrals window do.
// Says "done MOVED", MOVED the visits whose number another patient had taken.
const testing_support::RegisterHelper kVisits("visits", [](const QStringList& args) {
    using testing_support::say;
    const QString file = args.value(0);
    const int copy = args.value(1).toInt(), count = args.value(2).toInt();
    const QDate day(2026, 4, 20);
    say(QStringLiteral("ready"));
    if (testing_support::readCommand() != QLatin1String("go"))
        return 1;
    int moved = 0;
    try {
        for (int i = 0; i < count; ++i) {
            const QString egn = QStringLiteral("%1%2").arg(copy).arg(i, 9, 10, QLatin1Char('0'));
            QString number;
            {
                db::Connection c(file, db::OpenMode::ReadWrite);
                number = treatments::NextSheetNumber(c, "220001", day.year());
            }
            QThread::msleep(2);
            for (const char* table : {"Help", "Path"}) {
                db::Connection c(file, db::OpenMode::ReadWrite);
                db::Transaction t(c);
                const QString decided = treatments::SheetNumberForStore(c, "220001", day.year(), egn, number);
                moved += decided != number ? 1 : 0;
                number = decided;
                if (QLatin1String(table) == QLatin1String("Help"))
                    c.insert("Help", {"EGN", "Data", "KodHelp", "KodMedic", "ListID"}, {egn, day, "101", "220001", number});
                else
                    c.insert("Path", {"EGN", "Data", "ListID"}, {egn, day, number});
                t.commit();
            }
        }
    } catch (const db::DbError& e) {
        say(QStringLiteral("failed ") + e.userText().replace(QLatin1Char('\r'), QLatin1Char(' ')));
        return 1;
    }
    say(QStringLiteral("done %1").arg(moved));
    return 0;
});

} // namespace

TEST(BesideAnotherCopy, TwoCopiesOfOneDoctorNeverGiveTwoPatientsOneSheetNumber)
{
    TestFolder folder;
    constexpr int kVisitsEach = 60;
    SecondCopy first("visits", {DatabasePath, "1", QString::number(kVisitsEach)});
    SecondCopy second("visits", {DatabasePath, "2", QString::number(kVisitsEach)});
    ASSERT_FALSE(first.waitFor("ready").isEmpty()) << first.errorOutput().toStdString();
    ASSERT_FALSE(second.waitFor("ready").isEmpty()) << second.errorOutput().toStdString();
    first.send("go");
    second.send("go");
    int moved = 0;
    for (SecondCopy* copy : {&first, &second}) {
        const QString done = copy->waitFor("done");
        ASSERT_FALSE(done.isEmpty()) << copy->lines().join('\n').toStdString() << copy->errorOutput().toStdString();
        moved += done.section(' ', 1).toInt();
        EXPECT_EQ(copy->finish(), 0);
    }

    db::Connection c = db::Connection::main();
    EXPECT_EQ(countRows("Help"), 2 * kVisitsEach);
    EXPECT_EQ(countRows("Path"), 2 * kVisitsEach);
    const QString stores = "SELECT EGN, ListID FROM Help UNION ALL SELECT EGN, ListID FROM Path";
    const db::Rows shared = c.query("SELECT ListID FROM (" + stores + ") GROUP BY ListID HAVING COUNT(DISTINCT EGN) > 1");
    EXPECT_TRUE(shared.isEmpty()) << shared.size() << " numbers shared, the first " << shared.value(0).text("ListID").toStdString();
    const db::Rows split = c.query("SELECT EGN FROM (" + stores + ") GROUP BY EGN HAVING COUNT(DISTINCT ListID) > 1");
    EXPECT_TRUE(split.isEmpty()) << split.size() << " visits under two numbers";
    // The copies did meet: some visit found its number taken.
    EXPECT_GT(moved, 0);
}

TEST(BesideAnotherCopy, NoSaveOfTheTreatmentsIsRefusedWhileAnotherCopyCommits)
{
    TestFolder folder;
    Clock::setToday(QDate(2026, 4, 20));
    CurrentDoctorCode = "220001";
    MinutesLeftToday = 360;
    const QString egn = egnOf("750312123");
    addPatient(egn, "Иван Петров Колев");
    QStringList messages;
    patients::prompts().info = [&](const QString& text, QWidget*) { messages << text; };
    DenHelp::vars() = {};
    SeekName::vars().sFindEGN = egn;
    SeekName::vars().sFindName = "Иван Петров Колев";
    DenHelp::vars().sVidDen = "Edit";
    DenHelp* form = DenHelp::showShared();
    form->show();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));

    DataControl prices;
    prices.setDatabaseName(DatabasePath);
    prices.setRecordSource("Ceny");
    prices.refresh();

    const struct {
        const char* kind;
        std::function<void(int)> save;
    } kinds[] = {
        {"treatment save", [&](int) {
             // A refused save is said in a message, not thrown.
             const qsizetype said = messages.size();
             enterOnNewLine(form, "1");
             if (messages.size() > said)
                 throw db::DbError(messages.last());
         }},
        {"outpatient sheet", [&](int) { treatments::PrepareOutpatientSheet(egn); }},
        {"price list", [&](int i) {
             ASSERT_TRUE(prices.addNew());
             prices.setField("KodHelp", QString::number(1000 + i));
             prices.updateRecord();
         }},
        {"recoding of the fillings", [&](int) { statistics::RecodeFillingActivities(); }},
    };

    CommittingCopy other(DatabasePath);
    ASSERT_TRUE(other.ready()) << other.output().toStdString();
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const QStringList refused = other.refusalsOf(kSaves, k.save);
        EXPECT_EQ(refused.size(), 0) << refused.value(0).toStdString();
    }
    const QString done = other.stop();
    EXPECT_TRUE(done.endsWith(" 0")) << other.output().toStdString();
    EXPECT_EQ(countRows("Help"), kSaves);
    EXPECT_EQ(countRows("Ceny"), kSaves);

    delete form;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    patients::prompts() = {};
}
