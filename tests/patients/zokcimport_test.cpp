#include "fixtures.h"

#include "db/database.h"
#include "db/paths.h"
#include "patients/prompts.h"
#include "patients/zokcimport.h"
#include "patients/zokcreader.h"
#include "services/globals.h"
#include "support/blank_egns.h"
#include "support/program_folder.h"
#include "support/test_data.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cstdio>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace tav;
using namespace tav::patients;
using testing_support::TestFolder;
using testing_support::fileBytes;
using testing_support::fileText;
using testing_support::testDataFile;

namespace {

const char* kNull = "<Null>";

QString stored(const db::Row& r, const char* field)
{
    const QVariant v = r.value(QString::fromLatin1(field));
    return v.isNull() ? QString::fromLatin1(kNull) : v.toString();
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Where the user puts the export: the program folder itself.
QString exportFile()
{
    return QDir(ProgramFolder).filePath(kTempFileName);
}

// The reader programs this test program started and that have not ended
// (a zombie not yet reaped counts).
int readersLeft()
{
    int left = 0;
    const QString parent = QString::number(getpid());
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool isPid = false;
        it.fileName().toInt(&isPid);
        if (!isPid)
            continue;
        const QString stat = QString::fromUtf8(fileBytes(dir + QStringLiteral("/stat")));
        // pid (comm) state ppid ...: the name may hold blanks, so read from its end.
        const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
        if (close < 0)
            continue;
        const QString comm = stat.mid(stat.indexOf(QLatin1Char('(')) + 1, close - stat.indexOf(QLatin1Char('(')) - 1);
        const QStringList rest = stat.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() > 1 && rest[1] == parent && kZokcReaderName.startsWith(comm))
            ++left;
    }
    return left;
}

// The Debian engine-written Jet file, cut to `length` bytes; `whole` pads
// it back with zeros to whole pages, so that libmdb itself meets the cut.
QByteArray engineFileCut(int length, bool whole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("testodbc.mdb");
    if (!testing_support::unpackEngineWrittenJet(path))
        return {};
    QByteArray bytes = fileBytes(path).left(length);
    if (whole)
        bytes += QByteArray((2048 - bytes.size() % 2048) % 2048, '\0');
    return bytes;
}

// Pages of the fund export fixture: 2048 bytes each, the catalogue's
// definition on page 2, one definition page per table after it.
constexpr int kPage = 2048;

QByteArray fixtureBytes()
{
    return fileBytes(testDataFile("fund_export.mdb"));
}

// The used-pages map pointer (offset 35 of a table definition page) of every
// export table named as row 127 of the map page, a row that does not exist.
QByteArray usageMapPointerToAMissingRow()
{
    QByteArray bytes = fixtureBytes();
    for (int page = 3; page < bytes.size() / kPage; ++page)
        if (bytes[page * kPage] == 0x02)
            qToLittleEndian<quint32>((1u << 8) | 0x7F, bytes.data() + page * kPage + 35);
    return bytes;
}

// The fixture with one column of the patients table declared of another
// kind: the type byte of its descriptor on the definition page (page 4).
QByteArray patientsColumnOfKind(int column, char type)
{
    QByteArray bytes = fixtureBytes();
    const int at = 4 * kPage;
    EXPECT_EQ(bytes[at], char(0x02));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + at + 12), 11u);   // the 11 patients
    bytes[at + 43 + 18 * column] = type;
    return bytes;
}

// The definition pages of the fixture's tables, and the fields of a column's
// descriptor there (18 bytes from offset 43, the fixture has no indexes).
enum FixturePage { kPatientsPage = 4, kAddressPage = 6, kEknmPage = 8, kSCodePage = 10, kStCodePage = 12 };
enum Descriptor { kKind = 0, kNumber = 1, kVariableIndex = 3, kFlags = 13, kFixedOffset = 14, kSize = 16 };

// The fixture with a field of one column's descriptor set to `value`: one
// byte for the kind and the flags, two little-endian ones for the rest.
QByteArray withColumnDefinition(int page, int column, Descriptor field, int value)
{
    QByteArray bytes = fixtureBytes();
    const int at = page * kPage + 43 + 18 * column + field;
    EXPECT_EQ(bytes[page * kPage], char(0x02));
    if (field == kKind || field == kFlags)
        bytes[at] = char(value);
    else
        qToLittleEndian<quint16>(quint16(value), bytes.data() + at);
    return bytes;
}

// The fixture with its header's code page (offset 0x3C, masked by a stream
// cipher, so a changed bit of the file is that bit of the value) set.
QByteArray withCodePage(quint16 codePage)
{
    QByteArray bytes = fixtureBytes();
    const quint16 change = codePage ^ 1251;
    bytes[0x3C] = char(bytes[0x3C] ^ char(change & 0xff));
    bytes[0x3D] = char(bytes[0x3D] ^ char(change >> 8));
    return bytes;
}

// The Jet file the fixture writer makes of `script` (the fixture's own when
// empty), with the writer's options `options`.
QByteArray jetExportOf(const QString& script, const QStringList& options = {})
{
    QTemporaryDir dir;
    const QString source = dir.filePath("export.sql"), out = dir.filePath("export.mdb");
    writeBytes(source, (script.isEmpty() ? fileText(testDataFile("fund_export.sql")) : script).toUtf8());
    EXPECT_EQ(testing_support::writeJet3(source, out, options), QString());
    return fileBytes(out);
}

// The fixture's script with two more columns in Patients, a text after
// IDNUMBER and a number after NAME3, holding values of their own in every
// row; `deleted` makes the writer delete them, as the engine leaves a table
// whose columns were deleted after its rows were written.
QByteArray fixtureWithDeletedColumns(const QStringList& options = {})
{
    QString script = fileText(testDataFile("fund_export.sql"));
    script.replace("  \"NAME1\"     TEXT,", "  \"OLDTEXT\"   TEXT,\n  \"NAME1\"     TEXT,")
        .replace("  \"POL\"       SMALLINT,", "  \"OLDNUM\"    INTEGER,\n  \"POL\"       SMALLINT,");
    QStringList lines = script.split('\n');
    for (QString& line : lines) {
        if (!line.startsWith("INSERT INTO \"Patients\" VALUES ("))
            continue;
        // ID, IDNUMBER, NAME1, NAME2, NAME3, POL, ...: values hold no comma.
        QStringList values = line.mid(31, line.size() - 31 - 2).split(", ");
        values.insert(4 + 1, QString::number(values[0].toInt() * 7));
        values.insert(2, "'остатък " + values[0] + "'");
        line = "INSERT INTO \"Patients\" VALUES (" + values.join(", ") + ");";
    }
    return jetExportOf(lines.join('\n'), QStringList{"--deleted", "Patients.OLDTEXT", "--deleted", "Patients.OLDNUM"} + options);
}

// The export as an SQLite temp.mdb, built from the same script as the Jet
// fixture; `edit` runs on it afterwards.
void writeSqliteExport(const QString& path, const QString& edit = {})
{
    QFile::remove(path);
    db::Connection c(path, db::OpenMode::Create);
    c.execScript(fileText(testDataFile("fund_export.sql")));
    if (!edit.isEmpty())
        c.execScript(edit);
}

db::Rows pacients()
{
    db::Connection c = db::Connection::main();
    return c.query("SELECT * FROM Pacients ORDER BY RecID");
}

int rowsOf(const QString& table)
{
    db::Connection c = db::Connection::main();
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

class ZokcImport : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        CurrentDoctorCode = "220001";
        prompts().info = [this](const QString& text, QWidget*) { messages << text; };
        placeExport();
    }
    void TearDown() override
    {
        prompts() = {};
        zokcReader() = {};
    }

    QString source() const { return QString::fromLatin1(GetParam()); }

    // The fixture as temp.mdb, spelt as the user may have spelt it.
    void placeExport(const QString& name = kTempFileName)
    {
        exportPath = QDir(folder.path()).filePath(name);
        if (source() == "jet")
            ASSERT_TRUE(QFile::copy(testDataFile("fund_export.mdb"), exportPath));
        else if (source() == "jet4")
            ASSERT_EQ(testing_support::writeJet4(testDataFile("fund_export.sql"), exportPath), QString());
        else
            writeSqliteExport(exportPath);
    }

    TestFolder folder;
    QString exportPath;
    QStringList messages;
};

struct Expected {
    const char* egn;
    const char* names;
    const char* dataB;
    const char* pol;
    const char* dataR;
    const char* zbook;
    const char* rbook;
    const char* pkod;
    const char* tawn;
    const char* adres;
    const char* dtel;
    const char* stel;
    const char* obsh;
    const char* obl;
    const char* rzok;
    const char* zr;
};

// Export order; the rows without EGN, first name or dates, and the second
// row of an EGN, are not among them.
const Expected kNewPatients[] = {
    {"8503051241", "Иван Петров Иванов", "05.03.1985", "М", "5/3/2009", "12345678", " 0012 ", "1000", "гр.София",
     "Витоша №12, ет.3", "02 9876543", "02 9876544", "Столична", "София-град", "22", "01"},
    // only NAME1; STREET2 in front; " ,ап."; blank KIND; blank municipality name
    {"9001010036", "Мария", "01.01.1990", "Ж", "20/11/2010", kNull, kNull, "4000", "Пловдив",
     "ж.к. Младост 1 ул. Иван Вазов бл.25, вх.А ,ап.7", kNull, kNull, kNull, "Пловдив", "16", "04"},
    // blank NAME2; POL Null; settlement and municipality keys in another case; blank district name
    {"7606153315", "Елена Георгиева", "15.06.1976", "Ж", "1/2/2011", kNull, "Р-77", "1444", "с.Бистрица",
     "ул. Шипка 5", kNull, kNull, "Столична", kNull, "23", "02"},
    {"6712240180", "Георги Димитров", "24.12.1967", "М", "10/1/2008", kNull, kNull, "1000", "гр.София",
     "ул. Раковски №1", kNull, kNull, "Столична", "София-град", "22", "01"},
    // no address row
    {"8008088800", "Стоян Колев", "08.08.1980", "М", "31/12/2012", kNull, kNull, kNull, kNull, kNull, kNull, kNull,
     kNull, kNull, kNull, kNull},
    // no settlement row
    {"5504121121", "Петко Славов", "12.04.1955", "М", "1/7/2013", kNull, kNull, "2700", kNull, "ул. Рила 3",
     "073 12345", kNull, kNull, kNull, kNull, kNull},
};

TEST_P(ZokcImport, AddsTheNewPatientsWithChartAndExaminationNumberedFromOne)
{
    ImportZOKCPatients();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString("Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"));

    const db::Rows rows = pacients();
    ASSERT_EQ(rows.size(), int(std::size(kNewPatients)));
    for (int i = 0; i < rows.size(); ++i) {
        const db::Row& r = rows[i];
        const Expected& e = kNewPatients[i];
        SCOPED_TRACE(e.egn);
        const QStringList got{stored(r, "EGN"), stored(r, "Names"), stored(r, "DataB"), stored(r, "Pol"),
                              stored(r, "DataR"), stored(r, "ZBook"), stored(r, "RBook"), stored(r, "PKod"),
                              stored(r, "Tawn"), stored(r, "Adres"), stored(r, "DTel"), stored(r, "STel"),
                              stored(r, "Obsh"), stored(r, "Obl"), stored(r, "RZOK"), stored(r, "ZR")};
        const QStringList want{e.egn, e.names, e.dataB, e.pol, e.dataR, e.zbook, e.rbook, e.pkod, e.tawn,
                               e.adres, e.dtel, e.stel, e.obsh, e.obl, e.rzok, e.zr};
        EXPECT_EQ(got, want);
        EXPECT_EQ(stored(r, "LKod"), QString("220001"));
        EXPECT_EQ(r.toInt("IDName"), i + 1);
        for (const char* untouched : {"KV", "UL", "BL", "MTel", "Prof", "Nep", "TKod", "Fax"})
            EXPECT_EQ(stored(r, untouched), QString(kNull)) << untouched;
        EXPECT_EQ(patients_test::count("Dental", e.egn), 1);
    }

    db::Connection c = db::Connection::main();
    const db::Rows help = c.query("SELECT * FROM Help ORDER BY RecID");
    ASSERT_EQ(help.size(), rows.size());
    EXPECT_EQ(stored(help[0], "EGN"), QString("8503051241"));
    EXPECT_EQ(stored(help[0], "Data"), QString("2009-03-05"));
    for (const db::Row& h : help) {
        EXPECT_EQ(stored(h, "KodHelp"), QString("101"));
        EXPECT_EQ(stored(h, "Help"), QString("Преглед"));
        EXPECT_TRUE(h.yes("ZK"));
        EXPECT_FALSE(h.yes("Schet"));
        EXPECT_EQ(stored(h, "KodMedic"), QString("220001"));
        EXPECT_EQ(stored(h, "ListID"), QString(kNull));
    }
    const db::Row chart = c.first("SELECT * FROM Dental WHERE EGN = ?", {"9001010036"});
    for (int z = 1; z <= 52; ++z)
        EXPECT_TRUE(chart.value(QStringLiteral("Z%1").arg(z)).isNull());
}

TEST_P(ZokcImport, AnExistingPatientKeepsItsRowAndGetsOnlyWhatItLacks)
{
    // One patient without chart and treatments, one with both; numbers go on
    // from the largest stored one, past the 16 bits of old.
    {
        db::Connection c = db::Connection::main();
        c.insert("Pacients", {"EGN", "Names", "LKod", "IDName"}, {"6712240180", "Георги Стоянов", "220002", 32767});
        c.insert("Pacients", {"EGN", "Names", "LKod", "IDName"}, {"8503051241", "Иван Иванов", "220002", 7});
        c.insert("Dental", {"EGN", "Z21"}, {"8503051241", "C"});
        c.insert("Help", {"EGN", "Data", "KodHelp", "KodMedic"}, {"8503051241", QDate(2020, 1, 2), "301", "220002"});
    }
    ImportZOKCPatients();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString("Завърших обработката на данните!\rНови пациенти: 4\rПропуснати редове: 4"));

    const db::Rows rows = pacients();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(stored(rows[0], "Names"), QString("Георги Стоянов"));
    EXPECT_EQ(rows[0].toInt("IDName"), 32767);
    EXPECT_EQ(stored(rows[0], "LKod"), QString("220002"));
    EXPECT_EQ(stored(rows[1], "Names"), QString("Иван Иванов"));
    QList<int> numbers;
    for (int i = 2; i < rows.size(); ++i)
        numbers << rows[i].toInt("IDName");
    EXPECT_EQ(numbers, (QList<int>{32768, 32769, 32770, 32771}));

    EXPECT_EQ(patients_test::count("Dental", "6712240180"), 1);
    EXPECT_EQ(patients_test::count("Help", "6712240180"), 1);
    EXPECT_EQ(patients_test::count("Dental", "8503051241"), 1);
    EXPECT_EQ(patients_test::count("Help", "8503051241"), 1);
    db::Connection c = db::Connection::main();
    EXPECT_EQ(c.scalar("SELECT Data FROM Help WHERE EGN = ?", {"6712240180"}).toString(), QString("2008-01-10"));
    EXPECT_EQ(c.scalar("SELECT Z21 FROM Dental WHERE EGN = ?", {"8503051241"}).toString(), QString("C"));
}

TEST_P(ZokcImport, ASecondRunAddsNothingAndTheExportStaysAsItWas)
{
    const QByteArray before = fileHash(exportPath);
    ImportZOKCPatients();
    const int patients = rowsOf("Pacients"), charts = rowsOf("Dental"), treatments = rowsOf("Help");
    ImportZOKCPatients();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], QString("Завърших обработката на данните!\rНови пациенти: 0\rПропуснати редове: 4"));
    EXPECT_EQ(rowsOf("Pacients"), patients);
    EXPECT_EQ(rowsOf("Dental"), charts);
    EXPECT_EQ(rowsOf("Help"), treatments);
    EXPECT_EQ(fileHash(exportPath), before);
}

TEST_P(ZokcImport, TheExportIsFoundWhateverTheCaseOfItsName)
{
    QFile::remove(exportPath);
    placeExport("TEMP.MDB");
    ImportZOKCPatients();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Завърших обработката на данните!"));
    EXPECT_EQ(rowsOf("Pacients"), 6);
}

// The report work file may live elsewhere: the export is the one the user
// put in the program folder.
TEST_P(ZokcImport, TheExportIsTakenFromTheProgramFolderWhereverTheReportWorkFileIs)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("copy"));
    TempDatabasePath = QDir(folder.path()).filePath("copy/temp.mdb");
    {
        db::Connection c(TempDatabasePath, db::OpenMode::Create);
        c.exec("CREATE TABLE TempWork (EGN TEXT)");
    }
    ImportZOKCPatients();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Завърших обработката на данните!")) << messages[0].toStdString();
    EXPECT_EQ(rowsOf("Pacients"), 6);
}

TEST_P(ZokcImport, AnEngineFailureUndoesTheWholeRunAndIsReported)
{
    {
        db::Connection c = db::Connection::main();
        c.exec("CREATE TRIGGER refuse BEFORE INSERT ON Help WHEN NEW.EGN = '5504121121'"
               " BEGIN SELECT RAISE(ABORT, 'отказан ред'); END");
    }
    ImportZOKCPatients();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("отказан ред")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("Нищо не е добавено.")) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains("Завърших"));
    EXPECT_EQ(rowsOf("Pacients"), 0);
    EXPECT_EQ(rowsOf("Dental"), 0);
    EXPECT_EQ(rowsOf("Help"), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, ZokcImport, ::testing::Values("sqlite", "jet", "jet4"),
                         [](const auto& info) { return std::string(info.param); });

// The refusals: what is missing is named, and nothing is written.
class ZokcRefusal : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentDoctorCode = "220001";
        prompts().info = [this](const QString& text, QWidget*) { messages << text; };
    }
    void TearDown() override
    {
        prompts() = {};
        zokcReader() = {};
    }

    QString runOnce()
    {
        messages.clear();
        ImportZOKCPatients();
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(rowsOf("Pacients"), 0);
        EXPECT_EQ(rowsOf("Dental"), 0);
        EXPECT_EQ(rowsOf("Help"), 0);
        return messages.value(0);
    }

    TestFolder folder;
    QStringList messages;
};

// What the user is told to do when the export is not in place: the same
// words in every refusal of the file.
QString placement()
{
    return QStringLiteral("Запишете файла с пациентите, получен от ЗОКС, с името temp.mdb в папката на програмата:\r")
        + QDir::toNativeSeparators(ProgramFolder);
}

TEST_F(ZokcRefusal, MissingFileTablesFieldsAndRowsAreNamed)
{
    EXPECT_EQ(runOnce(), "Няма файл temp.mdb в папката на програмата\r" + placement() + "\rНищо не е добавено.");

    // What a report run of an older version left as temp.mdb.
    {
        db::Connection c(exportFile(), db::OpenMode::Create);
        c.exec("CREATE TABLE TempWork (EGN TEXT, KodHelp TEXT)");
    }
    const QString work = runOnce();
    EXPECT_TRUE(work.startsWith("Файлът temp.mdb не съдържа данните от ЗОКС\rЛипсва: таблица patients")) << work.toStdString();
    EXPECT_TRUE(work.endsWith("\r" + placement() + "\rНищо не е добавено.")) << work.toStdString();

    const struct {
        const char* edit;
        QStringList named;
    } cases[] = {
        {"DROP TABLE st_code", {"таблица st_code"}},
        {"DROP TABLE eknm;\nDROP TABLE s_code", {"таблица eknm", "таблица s_code"}},
        {"ALTER TABLE address DROP COLUMN FAX", {"поле FAX в таблица address"}},
        {"ALTER TABLE Patients RENAME COLUMN IDNUMBER TO EGN", {"поле IDNUMBER в таблица Patients"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        writeSqliteExport(exportFile(), QString::fromLatin1(c.edit));
        const QString text = runOnce();
        EXPECT_TRUE(text.startsWith("Файлът temp.mdb не съдържа данните от ЗОКС")) << text.toStdString();
        for (const QString& n : c.named)
            EXPECT_TRUE(text.contains(n)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("Нищо не е добавено."));
    }

    writeSqliteExport(exportFile(), "DELETE FROM Patients");
    EXPECT_EQ(runOnce(), QString("Във файла temp.mdb няма нито един пациент (таблица Patients е празна).\r"
                                 "Нищо не е добавено."));

    // A Jet file of another program: none of the five tables.
    QFile::remove(exportFile());
    ASSERT_TRUE(testing_support::unpackEngineWrittenJet(exportFile())) << testing_support::kEngineWrittenJetMissing;
    const QString other = runOnce();
    for (const char* t : {"patients", "address", "eknm", "s_code", "st_code"})
        EXPECT_TRUE(other.contains(QStringLiteral("таблица %1").arg(t))) << other.toStdString();

    QFile::remove(exportFile());
    {
        QFile f(exportFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("IDNUMBER;NAME1\n8503051241;Иван\n");
    }
    EXPECT_TRUE(runOnce().startsWith("Файлът temp.mdb не е база данни на Jet или SQLite"));
}

// The help's topic of the import tells what to put where in the words of
// the refusals.
TEST(ZokcHelp, TheImportHasATopicInTheWordsOfItsMessages)
{
    const QString html = fileText(QStringLiteral(TAV_TEST_DATA "/../../src/shell/help/tavlinora_help.html")).simplified();
    const qsizetype at = html.indexOf("<h3><a name=\"topic47\"></a>Добавяне от ЗОКС (меню „Пациенти“)</h3>");
    ASSERT_GE(at, 0);
    const QString topic = html.mid(at, html.indexOf("<h3>", at + 4) - at);
    EXPECT_TRUE(topic.contains("Запишете файла с пациентите, получен от ЗОКС, с името <b>temp.mdb</b> в папката на програмата"))
        << topic.toStdString();
    EXPECT_TRUE(topic.contains("„Файлът temp.mdb е повреден или непълен“")) << topic.toStdString();
    EXPECT_TRUE(html.contains("<a href=\"#topic47\">Добавяне от ЗОКС</a>"));
}

const QString kDamaged = QStringLiteral("Файлът temp.mdb е повреден или непълен");

// A damaged export ends in one refusal that names the file and its folder;
// the reader has ended and the practice is as it was, byte for byte.
class ZokcDamagedExport : public ZokcRefusal {
protected:
    QString refusalOf(const QByteArray& exportBytes)
    {
        writeBytes(exportFile(), exportBytes);
        const QByteArray practice = fileBytes(DatabasePath);
        const QString text = runOnce();
        EXPECT_TRUE(text.startsWith(kDamaged)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("\r" + placement() + "\rНищо не е добавено.")) << text.toStdString();
        EXPECT_EQ(readersLeft(), 0);
        EXPECT_TRUE(fileBytes(DatabasePath) == practice);
        return text;
    }
};

// libmdb crashes on the first, and loops on the others (the second without
// end and without memory, the third eating memory): each in the reader,
// which is ended by its signal, its wall clock or its memory limit.
TEST_F(ZokcDamagedExport, AJetFileThatCrashesOrLoopsTheReaderIsRefused)
{
    ASSERT_FALSE(engineFileCut(42733, true).isEmpty()) << testing_support::kEngineWrittenJetMissing;
    const struct {
        const char* name;
        QByteArray bytes;
        int wallClockMs;
        qint64 memoryBytes;
        int atLeastMs, atMostMs;
    } cases[] = {
        {"used-pages map pointer to a missing row", usageMapPointerToAMissingRow(), 10000, qint64(1) << 30, 0, 5000},
        {"engine file cut to 42733 bytes, then whole pages", engineFileCut(42733, true), 1500, qint64(1) << 30, 1500, 8000},
        {"engine file cut to 42781 bytes, then whole pages", engineFileCut(42781, true), 1500, qint64(1) << 30, 1500, 8000},
        {"engine file cut to 42760 bytes, then whole pages", engineFileCut(42760, true), 60000, qint64(256) << 20, 0, 30000},
        {"engine file cut to 42733 bytes", engineFileCut(42733, false), 10000, qint64(1) << 30, 0, 5000},
        {"engine file cut to 42781 bytes", engineFileCut(42781, false), 10000, qint64(1) << 30, 0, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zokcReader().wallClockMs = c.wallClockMs;
        zokcReader().memoryBytes = c.memoryBytes;
        QElapsedTimer clock;
        clock.start();
        refusalOf(c.bytes);
        EXPECT_GE(clock.elapsed(), c.atLeastMs);
        EXPECT_LE(clock.elapsed(), c.atMostMs);
    }
    // The program goes on: the sound export imports.
    zokcReader() = {};
    writeBytes(exportFile(), fixtureBytes());
    messages.clear();
    ImportZOKCPatients();
    EXPECT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
}

// The rows of a page libmdb cannot reach read as Nulls, under a row count
// that agrees: such a file is refused, not imported without them.
TEST_F(ZokcDamagedExport, AJetFileMissingPartOfAPageIsRefused)
{
    const QByteArray whole = fixtureBytes();
    QByteArray zeroedTail = whole;
    zeroedTail.replace(whole.size() - 30, 30, QByteArray(30, '\0'));   // st_code's last rows
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"one byte short", whole.left(whole.size() - 1)},
        {"half a page short", whole.left(whole.size() - 1000)},
        {"last rows zeroed", zeroedTail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refusalOf(c.bytes);
    }

    // One byte past the last page, as the engine's own files end.
    writeBytes(exportFile(), whole + QByteArray(1, '\0'));
    messages.clear();
    ImportZOKCPatients();
    EXPECT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
}

// A damaged column definition would read a GUID, a number or a date's bits
// as the EGN, the names or the dates.
TEST_F(ZokcDamagedExport, JetColumnsOfAnotherKindAreRefusedBeforeTheRowsAreRead)
{
    const struct {
        int column;
        char type;
        const char* named;
    } cases[] = {
        {1, 0x0f, "Полето IDNUMBER в таблица Patients е от вида „GUID“ вместо текст"},
        {1, 0x08, "Полето IDNUMBER в таблица Patients е от вида „дата и час“ вместо текст"},
        {2, 0x04, "Полето NAME1 в таблица Patients е от вида „число“ вместо текст"},
        {4, 0x0b, "Полето NAME3 в таблица Patients е от вида „OLE обект“ вместо текст"},
        {6, 0x07, "Полето BIRTHDATE в таблица Patients е от вида „число“ вместо дата или текст"},
        {7, 0x01, "Полето DATEREG в таблица Patients е от вида „да/не“ вместо дата или текст"},
        {7, 0x0c, "Полето DATEREG в таблица Patients е от вида „мемо“ вместо дата или текст"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const QString text = refusalOf(patientsColumnOfKind(c.column, c.type));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << text.toStdString();
    }
}

// A definition damaged in a byte other than its kind reads another column's
// value, another place of the row or another column's Null: the EGN as
// " 0012 ", every birth date 30.12.1899, the sex inverted. Each field read
// must agree with its table's layout (Patients: ID, POL, BIRTHDATE, DATEREG
// fixed in bytes 0-19; IDNUMBER, NAME1-3, HIMNUMBER, RECBOOK variable 0-5).
TEST_F(ZokcDamagedExport, JetColumnDefinitionsAgainstTheirTablesLayoutAreRefused)
{
    const struct {
        FixturePage page;
        int column;
        Descriptor field;
        int value;
        const char* named;
    } cases[] = {
        {kPatientsPage, 2, kVariableIndex, 5,
         "Описанието на полето NAME1 в таблица Patients е повредено: номерът му сред полетата с променлива дължина е и на полето RECBOOK"},
        {kAddressPage, 9, kVariableIndex, 12,
         "Описанието на полето TOWNVILLAG в таблица address е повредено: номерът му сред полетата с променлива дължина е 12, а те са 12"},
        {kPatientsPage, 6, kFixedOffset, 5,
         "Описанието на полето BIRTHDATE в таблица Patients е повредено: мястото му в реда (байтове 5–12) застъпва полето DATEREG"},
        {kPatientsPage, 7, kFixedOffset, 13,
         "Описанието на полето DATEREG в таблица Patients е повредено: мястото му в реда (байтове 13–20) е извън постоянната част от 20 байта"},
        {kPatientsPage, 5, kSize, 0,
         "Описанието на полето POL в таблица Patients е повредено: размер 0 байта, а полето от вида „число“ заема 2"},
        {kPatientsPage, 1, kSize, 256,
         "Описанието на полето IDNUMBER в таблица Patients е повредено: размер 256 байта, а текстът е от 1 до 255 байта"},
        {kPatientsPage, 2, kKind, 0x0c,
         "Описанието на полето NAME1 в таблица Patients е повредено: размер 255 байта, а полето от вида „мемо“ е без размер"},
        // A text flagged fixed is a fixed-width text, at offset 0 here.
        {kPatientsPage, 4, kFlags, 0x03,
         "Описанието на полето NAME3 в таблица Patients е повредено: мястото му в реда (байтове 0–254) застъпва полето ID"},

        {kPatientsPage, 7, kFlags, 0x02,
         "Описанието на полето DATEREG в таблица Patients е повредено: поле от вида „дата и час“ е отбелязано като поле с променлива дължина"},
        {kPatientsPage, 3, kNumber, 2,
         "Описанието на полето NAME2 в таблица Patients е повредено: номерът му 2 е и на полето NAME1"},
        {kStCodePage, 1, kNumber, 2,
         "Описанието на полето NAME в таблица st_code е повредено: номерът му 2 е извън полетата на таблицата (2)"},
        // The kinds the fund writes, in the tables besides Patients as well.
        {kEknmPage, 1, kKind, 0x04, "Полето DISTRICTCO в таблица eknm е от вида „число“ вместо текст"},
        {kSCodePage, 1, kKind, 0x0b, "Полето NAME в таблица s_code е от вида „OLE обект“ вместо текст"},
        {kPatientsPage, 5, kKind, 0x08, "Полето POL в таблица Patients е от вида „дата и час“ вместо число или текст"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const QString text = refusalOf(withColumnDefinition(c.page, c.column, c.field, c.value));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << text.toStdString();
    }
}

// libmdb prints dumps and debugging lines on its standard output; the
// reader's answer goes on a stream of its own, so that they cannot spoil it.
TEST_F(ZokcDamagedExport, WhatLibmdbPrintsDoesNotSpoilTheReadersAnswer)
{
    // The column count of the catalogue's row of s_code damaged (page 3, the
    // row at 1932): libmdb dumps the row and finds no table.
    QByteArray catalogue = fixtureBytes();
    catalogue[3 * kPage + 1932] = char(catalogue[3 * kPage + 1932] ^ 0xff);
    writeBytes(exportFile(), catalogue);
    EXPECT_EQ(runOnce(), "Файлът temp.mdb не съдържа данните от ЗОКС\rЛипсва: таблица s_code\r" + placement()
                             + "\rНищо не е добавено.");

    // Its debugging, asked for in the environment, on the sound export.
    writeBytes(exportFile(), fixtureBytes());
    qputenv("MDBOPTS", "debug_row");
    messages.clear();
    ImportZOKCPatients();
    qunsetenv("MDBOPTS");
    EXPECT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
}

// libmdb takes a character set of the environment over the file's code
// page, and hands its text on in another one than UTF-8: the reader sets
// them for itself, so the text reads as the fund wrote it.
TEST_F(ZokcRefusal, TheReaderDecodesJet3TextAsWindows1251WhateverTheEnvironmentSays)
{
    writeBytes(exportFile(), fixtureBytes());
    qputenv("MDB_JET3_CHARSET", "CP1252");
    qputenv("MDBICONV", "CP1251");
    messages.clear();
    ImportZOKCPatients();
    qunsetenv("MDB_JET3_CHARSET");
    qunsetenv("MDBICONV");
    ASSERT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
    const db::Rows rows = pacients();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(stored(rows[0], "Names"), QString("Иван Петров Иванов"));
}

// Dates kept as text "YYYY-MM-DD" are dates still; the export's other
// columns are not looked at.
TEST_F(ZokcRefusal, JetDatesKeptAsTextImportAsDates)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("export.sql");
    writeBytes(script, fileText(testDataFile("fund_export.sql"))
                           .replace("\"BIRTHDATE\" DATETIME", "\"BIRTHDATE\" TEXT")
                           .replace("\"DATEREG\"   DATETIME", "\"DATEREG\"   TEXT")
                           .replace("\"POL\"       SMALLINT", "\"POL\"       TEXT")
                           .toUtf8());
    ASSERT_EQ(testing_support::writeJet3(script, exportFile()), QString());
    messages.clear();
    ImportZOKCPatients();
    ASSERT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
    const db::Rows rows = pacients();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(stored(rows[0], "DataB"), QString("05.03.1985"));
    EXPECT_EQ(stored(rows[0], "DataR"), QString("5/3/2009"));
    EXPECT_EQ(stored(rows[0], "Pol"), QString("М"));
}

// A FIFO would block the first open for good.
TEST_F(ZokcRefusal, AFifoInTheExportsPlaceIsRefusedAtOnce)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(exportFile()).constData(), 0600), 0);
    EXPECT_EQ(runOnce(), "temp.mdb в папката на програмата не е обикновен файл\r" + placement() + "\rНищо не е добавено.");
}

// An error while the export is read names the export; one of the practice's
// own database keeps its words.
TEST_F(ZokcRefusal, ADamagedSqliteExportIsNamedAsTheExportNotAsThePractice)
{
    writeSqliteExport(exportFile());
    QByteArray bytes = fileBytes(exportFile());
    const int page = qFromBigEndian<quint16>(bytes.constData() + 16);
    bytes.replace(page, bytes.size() - page, QByteArray(bytes.size() - page, '\x55'));
    writeBytes(exportFile(), bytes);
    const QString text = runOnce();
    EXPECT_TRUE(text.startsWith(kDamaged + "\r*** in database main ***\nPage ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\r" + placement() + "\rНищо не е добавено.")) << text.toStdString();

    writeSqliteExport(exportFile());
    QByteArray practice = fileBytes(DatabasePath);
    const int mainPage = qFromBigEndian<quint16>(practice.constData() + 16);
    practice.replace(mainPage, practice.size() - mainPage, QByteArray(practice.size() - mainPage, '\x55'));
    writeBytes(DatabasePath, practice);
    messages.clear();
    ImportZOKCPatients();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(db::kMsgDamaged)) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains("temp.mdb")) << messages[0].toStdString();
}

// An SQLite export is checked as an archive is before a restore: a copy cut
// inside its last page reads the cut values as zeros ("София-гра" and a
// replacement character), and a damaged page the import does not read is
// damage still.
TEST_F(ZokcDamagedExport, AnSqliteExportIsTakenOnlyWholeAndSound)
{
    writeSqliteExport(exportFile(), "CREATE INDEX ByEgn ON Patients (IDNUMBER)");
    const QByteArray whole = fileBytes(exportFile());
    const int page = qFromBigEndian<quint16>(whole.constData() + 16);
    ASSERT_EQ(whole.size() % page, 0);
    int indexPage = 0;
    {
        db::Connection c(exportFile(), db::OpenMode::ReadOnly);
        indexPage = c.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'ByEgn'").toInt();
    }
    QByteArray badIndex = whole;
    badIndex[qsizetype(indexPage - 1) * page] = char(0x07);   // no kind of b-tree page
    const struct {
        const char* name;
        QByteArray bytes;
        const char* detail;
    } cases[] = {
        {"one byte short", whole.chopped(1), "Файлът е непълен: %1 байта не са цял брой страници по %2 байта"},
        {"a page short but one byte", whole.chopped(page - 1), "Файлът е непълен: %1 байта не са цял брой страници по %2 байта"},
        {"half a page short", whole.chopped(page / 2), "Файлът е непълен: %1 байта не са цял брой страници по %2 байта"},
        {"one byte more", whole + QByteArray(1, '\0'), "Файлът е непълен: %1 байта не са цял брой страници по %2 байта"},
        {"its index page damaged", badIndex, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = refusalOf(c.bytes);
        if (*c.detail)
            EXPECT_TRUE(text.startsWith(kDamaged + "\r" + QString::fromUtf8(c.detail).arg(c.bytes.size()).arg(page) + "\r"))
                << text.toStdString();
        else
            EXPECT_NE(text, kDamaged + "\r" + placement() + "\rНищо не е добавено.") << "no detail";
    }

    // The sound one, index and all.
    writeBytes(exportFile(), whole);
    messages.clear();
    ImportZOKCPatients();
    EXPECT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
}

// The reader's output is taken only whole: a last line with the counts that
// agree, and a reader that ended by itself without a fault.
TEST_F(ZokcDamagedExport, TheReadersOutputIsTakenOnlyWholeAndInTime)
{
    writeBytes(exportFile(), fixtureBytes());
    QProcess real;
    real.start(QDir(QCoreApplication::applicationDirPath()).filePath(kZokcReaderName), {exportFile()});
    ASSERT_TRUE(real.waitForFinished(20000));
    const QByteArray output = real.readAllStandardOutput();
    ASSERT_TRUE(output.endsWith("end\t11\t6\t5\t3\t4\n")) << output.right(40).toStdString();
    const qsizetype lastRow = output.lastIndexOf("\nr\t");

    const struct {
        const char* name;
        QByteArray output;
        const char* script;
    } cases[] = {
        {"last line gone", output.left(output.lastIndexOf("end\t")), "cat \"$1\""},
        {"cut inside a row", output.left(output.size() / 2), "cat \"$1\""},
        {"last newline gone", output.chopped(1), "cat \"$1\""},
        {"a row gone", output.left(lastRow + 1) + output.mid(output.indexOf('\n', lastRow + 1) + 1), "cat \"$1\""},
        {"a value too many", QByteArray(output).replace("\tИван\t", "\tИван\t\t"), "cat \"$1\""},
        {"an unknown escape", QByteArray(output).replace("\tИван\t", "\tИ\\ван\t"), "cat \"$1\""},
        {"a line after the last", output + "r\tx\n", "cat \"$1\""},
        {"another header", QByteArray(output).replace("tavlinora-jetread 1", "tavlinora-jetread 2"), "cat \"$1\""},
        {"nothing", QByteArray(), "cat \"$1\""},
        {"whole, but failed", output, "cat \"$1\"; exit 1"},
        {"whole, but killed", output, "cat \"$1\"; kill -9 $$"},
        {"past its time", output, "exec sleep 30"},
    };
    zokcReader().wallClockMs = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("output");
        writeBytes(file, c.output);
        zokcReader().program = "/bin/sh";
        zokcReader().arguments = QStringList{"-c", QString::fromLatin1(c.script), "sh", file};
        QElapsedTimer clock;
        clock.start();
        refusalOf(fixtureBytes());
        EXPECT_LT(clock.elapsed(), 8000);
    }

    // The reader's own refusal passes through as it said it; its whole
    // output is imported as read.
    QTemporaryDir dir;
    const QString file = dir.filePath("output");
    writeBytes(file, zokcReaderOutput("Във файла няма таблица patients", "подробности"));
    zokcReader().arguments = QStringList{"-c", "cat \"$1\"", "sh", file};
    EXPECT_EQ(runOnce(), "Във файла няма таблица patients\rподробности\rНищо не е добавено.");
    writeBytes(file, output);
    messages.clear();
    ImportZOKCPatients();
    EXPECT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
}

// A reader not installed beside the program is said so, not taken for a
// damaged file.
TEST_F(ZokcRefusal, AReaderThatCannotStartIsNamed)
{
    writeBytes(exportFile(), fixtureBytes());
    zokcReader().program = QDir(folder.path()).filePath(kZokcReaderName);
    const QString text = runOnce();
    EXPECT_TRUE(text.startsWith("Програмата tavlinora-jetread, която чете файловете на Jet, не може да бъде стартирана\r"
                                + QDir::toNativeSeparators(zokcReader().program)))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("Нищо не е добавено."));
}

// What the reader writes is what it read: Nulls apart from empty texts, and
// the characters that separate its values kept inside them.
TEST_F(ZokcRefusal, TheReaderGivesTheTablesAsReadInProcess)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("export.sql");
    writeBytes(script, (fileText(testDataFile("fund_export.sql"))
                        + "INSERT INTO \"Patients\" VALUES (12, '7001011234', 'а\tб', 'в\nг', 'д\r\nе', 1, '1970-01-01',"
                          " '2009-01-01', '\\N', 'ж\\tз\\');\n"
                          "INSERT INTO \"Patients\" VALUES (13, '7001011235', '', NULL, 'r\tend\t1', 1, '1970-01-01',"
                          " '2009-01-01', 'table\tx', '');\n")
                           .toUtf8());
    ASSERT_EQ(testing_support::writeJet3(script, exportFile()), QString());

    const ZokcExport here = readZokcJetExport(exportFile());
    const ZokcExport there = readZokcExport(exportFile());
    ASSERT_EQ(here.patients.rows.size(), 13);
    EXPECT_EQ(here.patients.rows[11][1], QString("а\tб"));
    EXPECT_EQ(here.patients.rows[11][7], QString("\\N"));
    EXPECT_TRUE(here.patients.rows[12][2].isNull());
    EXPECT_FALSE(here.patients.rows[12][1].isNull());
    const std::pair<const ExportTable*, const ExportTable*> tables[] = {
        {&here.patients, &there.patients}, {&here.address, &there.address}, {&here.eknm, &there.eknm},
        {&here.sCode, &there.sCode}, {&here.stCode, &there.stCode}};
    for (const auto& [a, b] : tables) {
        SCOPED_TRACE(a->name.toStdString());
        EXPECT_EQ(a->name, b->name);
        ASSERT_EQ(a->rows.size(), b->rows.size());
        for (int r = 0; r < a->rows.size(); ++r) {
            EXPECT_EQ(a->rows[r], b->rows[r]);
            for (int f = 0; f < a->rows[r].size() && f < b->rows[r].size(); ++f)
                EXPECT_EQ(a->rows[r][f].isNull(), b->rows[r][f].isNull()) << "row " << r << " field " << f;
        }
    }
}

// The export is read before the import's transaction begins: while the
// reader runs, another copy writes to the practice without waiting.
TEST_F(ZokcRefusal, ThePracticeIsFreeToOtherCopiesWhileTheExportIsRead)
{
    writeBytes(exportFile(), fixtureBytes());
    QProcess real;
    real.start(QDir(QCoreApplication::applicationDirPath()).filePath(kZokcReaderName), {exportFile()});
    ASSERT_TRUE(real.waitForFinished(20000));
    QTemporaryDir dir;
    const QString file = dir.filePath("output");
    writeBytes(file, real.readAllStandardOutput());
    const char* write = "import sqlite3, sys\n"
                        "c = sqlite3.connect(sys.argv[1], timeout=0, isolation_level=None)\n"
                        "c.execute('BEGIN IMMEDIATE')\n"
                        "c.execute('CREATE TABLE probe (x)')\n"
                        "c.execute('DROP TABLE probe')\n"
                        "c.execute('COMMIT')\n";
    zokcReader().program = "/bin/sh";
    zokcReader().arguments = QStringList{"-c", "python3 -c \"$3\" \"$2\" && cat \"$1\"", "sh", file, DatabasePath,
                                         QString::fromLatin1(write)};
    messages.clear();
    ImportZOKCPatients();
    EXPECT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
}

struct DamagedExport {
    std::string kind;   // how it was damaged, for the counts
    std::string name;
    QByteArray bytes;
    bool fund;          // made from an export of the fund, else from the engine's file
    bool sqlite;        // the export as an SQLite file
    bool valueFlipped;  // a byte flipped in a data page: a stored value now
};

// What a page of a Jet file is, by its first byte and, for a data page, by
// the definition it belongs to (page 2 is the catalogue's).
enum class PageKind { Header, Catalogue, Definition, Data };

PageKind pageKind(const QByteArray& bytes, int page, int pageSize)
{
    if (page == 0)
        return PageKind::Header;
    const char* at = bytes.constData() + qsizetype(page) * pageSize;
    if (page == 2 || (at[0] == 0x01 && qFromLittleEndian<quint32>(at + 4) == 2))
        return PageKind::Catalogue;
    return at[0] == 0x02 ? PageKind::Definition : PageKind::Data;
}

// Cuts at every page boundary and inside pages, and single bytes flipped in
// the header, the catalogue, the definitions and the data pages: half of the
// flips on bytes in use (not zero), half anywhere in the page.
std::vector<DamagedExport> damagedExports(const QByteArray& fund, const QByteArray& engine)
{
    std::vector<DamagedExport> out;
    std::mt19937 rng(20261211);
    const struct {
        const char* name;
        const QByteArray& bytes;
        bool fund;
        int flipsPerKind;
    } sources[] = {{"fund", fund, true, 40}, {"engine", engine, false, 20}};
    for (const auto& src : sources) {
        const int pages = int(src.bytes.size() / kPage);
        std::vector<qsizetype> cuts;
        for (int p = 1; p < pages; ++p)
            cuts.push_back(qsizetype(p) * kPage);
        for (int p = 0; p < pages; ++p)
            for (int inside : src.fund ? std::vector<int>{1, 2, 700, 1500, 2047} : std::vector<int>{1, 1500})
                cuts.push_back(qsizetype(p) * kPage + inside);
        // Where libmdb loops on the engine's file.
        if (!src.fund)
            for (qsizetype length = 42733; length <= 42781; length += 8)
                cuts.push_back(length);
        for (qsizetype length : cuts)
            out.push_back({"Jet cut", std::string(src.name) + " cut at " + std::to_string(length), src.bytes.left(length),
                           src.fund, false, false});
        const char* kindNames[] = {"header", "catalogue", "definition", "data"};
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<qsizetype> anywhere, used;
            for (int p = 0; p < pages; ++p) {
                if (int(pageKind(src.bytes, p, kPage)) != kind)
                    continue;
                // The header's settings are in its first bytes, the rest unused.
                const int span = kind == 0 ? 0x100 : kPage;
                for (int i = 0; i < span; ++i) {
                    const qsizetype at = qsizetype(p) * kPage + i;
                    anywhere.push_back(at);
                    if (src.bytes[at] != 0)
                        used.push_back(at);
                }
            }
            for (int n = 0; n < src.flipsPerKind && !anywhere.empty(); ++n) {
                const std::vector<qsizetype>& from = n % 2 == 0 && !used.empty() ? used : anywhere;
                const qsizetype at = from[rng() % from.size()];
                const char mask = char(1 + rng() % 255);
                QByteArray bytes = src.bytes;
                bytes[at] = char(bytes[at] ^ mask);
                out.push_back({std::string(kindNames[kind]) + " page",
                               std::string(src.name) + " " + kindNames[kind] + " byte " + std::to_string(at) + " ^ "
                                   + std::to_string(quint8(mask)),
                               bytes, src.fund, false, kind == 3});
            }
        }
    }
    return out;
}

// Every byte of the column descriptors of the five tables.
std::vector<DamagedExport> columnDefinitionFlips(const QByteArray& fund)
{
    std::vector<DamagedExport> out;
    std::mt19937 rng(20270114);
    for (const int page : {kPatientsPage, kAddressPage, kEknmPage, kSCodePage, kStCodePage}) {
        const int columns = qFromLittleEndian<quint16>(fund.constData() + page * kPage + 25);
        for (int i = 0; i < 18 * columns; ++i) {
            const qsizetype at = qsizetype(page) * kPage + 43 + i;
            const char mask = char(1 + rng() % 255);
            QByteArray bytes = fund;
            bytes[at] = char(bytes[at] ^ mask);
            out.push_back({"column definition",
                           "fund column definition byte " + std::to_string(at) + " ^ " + std::to_string(quint8(mask)), bytes,
                           true, false, false});
        }
    }
    return out;
}

// Every byte of the Patients columns' descriptors and of the table's counts
// of columns, in the fixture whose Patients lost two columns: where columns
// were deleted, the rows bound what the definition no longer does.
std::vector<DamagedExport> deletedColumnsDefinitionFlips(const QByteArray& deleted)
{
    std::vector<DamagedExport> out;
    std::mt19937 rng(20261212);
    const int page = kPatientsPage * kPage;
    const int columns = qFromLittleEndian<quint16>(deleted.constData() + page + 25);
    std::vector<int> at;
    for (int i = 21; i < 27; ++i)
        at.push_back(page + i);
    for (int i = 0; i < 18 * columns; ++i)
        at.push_back(page + 43 + i);
    for (const int a : at) {
        const char mask = char(1 + rng() % 255);
        QByteArray bytes = deleted;
        bytes[a] = char(bytes[a] ^ mask);
        out.push_back({"deleted columns",
                       "deleted columns definition byte " + std::to_string(a) + " ^ " + std::to_string(quint8(mask)),
                       bytes, true, false, false});
    }
    return out;
}

// Each bit of the header's code page, and the SQLite export cut short by 1
// to 4095 bytes, at its pages and inside them.
std::vector<DamagedExport> codePageFlipsAndSqliteCuts(const QByteArray& fund, const QByteArray& sqlite)
{
    std::vector<DamagedExport> out;
    for (const int at : {0x3C, 0x3D})
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray bytes = fund;
            bytes[at] = char(bytes[at] ^ (1 << bit));
            out.push_back({"code page", "fund code page byte " + std::to_string(at) + " ^ " + std::to_string(1 << bit), bytes,
                           true, false, false});
        }
    const int page = qFromBigEndian<quint16>(sqlite.constData() + 16);
    std::vector<qsizetype> lengths;
    for (int less = 1; less < page; ++less)
        lengths.push_back(sqlite.size() - less);
    for (qsizetype at = page; at < sqlite.size(); at += page)
        for (const int inside : {0, 1, page / 2})
            lengths.push_back(at + inside);
    for (const qsizetype length : lengths)
        out.push_back({"SQLite cut", "sqlite cut at " + std::to_string(length), sqlite.left(length), true, true, false});
    return out;
}

// What the import stored, every field but the row numbers.
QStringList practiceRows()
{
    QStringList rows;
    db::Connection c = db::Connection::main();
    for (const char* table : {"Pacients", "Dental", "Help"})
        for (const db::Row& r : c.query(QStringLiteral("SELECT * FROM %1 ORDER BY RecID").arg(table))) {
            QStringList values;
            for (int i = 0; i < r.names().size(); ++i)
                if (r.names()[i] != QLatin1String("RecID"))
                    values << r.names()[i] + "=" + stored(r, qPrintable(r.names()[i]));
            rows << QString::fromLatin1(table) + ": " + values.join(QLatin1Char('|'));
        }
    return rows;
}

// Hundreds of damaged exports, each through the whole import: a correct
// import or one refusal with nothing stored, never a crash or a hang. A byte
// flipped inside a value or key of a data page is the file's own value now
// (Jet keeps no checksum): such imports are counted and shown, every other
// success must store what the sound file gives. The reader's wall clock is
// shortened to keep the run short; the limits are shown above. The column
// definitions alone take as long as all the rest: the two halves run side
// by side.
class ZokcDamagedSet : public ZokcRefusal, public ::testing::WithParamInterface<bool> {};

TEST_P(ZokcDamagedSet, EveryDamagedExportEndsInOneRefusalOrAnImportOfWhatItHolds)
{
    const QByteArray engine = engineFileCut(1 << 20, false);
    ASSERT_FALSE(engine.isEmpty()) << testing_support::kEngineWrittenJetMissing;
    const QByteArray pristine = fileBytes(DatabasePath);

    // What each sound export imports.
    struct Done {
        QString message;
        QStringList rows;
    } done[2];
    writeSqliteExport(exportFile());
    const QByteArray sqlite = fileBytes(exportFile());
    for (const bool isSqlite : {false, true}) {
        writeBytes(DatabasePath, pristine);
        writeBytes(exportFile(), isSqlite ? sqlite : fixtureBytes());
        messages.clear();
        ImportZOKCPatients();
        ASSERT_EQ(messages.size(), 1);
        ASSERT_TRUE(messages[0].startsWith("Завърших обработката на данните!")) << messages[0].toStdString();
        done[isSqlite] = {messages[0], practiceRows()};
    }

    zokcReader().wallClockMs = 3000;
    std::vector<DamagedExport> cases;
    if (GetParam()) {
        cases = columnDefinitionFlips(fixtureBytes());
        for (DamagedExport& c : deletedColumnsDefinitionFlips(fixtureWithDeletedColumns()))
            cases.push_back(std::move(c));
    } else {
        cases = damagedExports(fixtureBytes(), engine);
        for (DamagedExport& c : codePageFlipsAndSqliteCuts(fixtureBytes(), sqlite))
            cases.push_back(std::move(c));
    }
    struct Count {
        int cases = 0, refused = 0, sound = 0, other = 0;
    };
    std::vector<std::pair<std::string, Count>> byKind;
    int stoppedByClock = 0;
    QMap<QString, int> refusals;
    QStringList changes;
    for (const DamagedExport& c : cases) {
        SCOPED_TRACE(c.name);
        auto kind = std::find_if(byKind.begin(), byKind.end(), [&c](const auto& k) { return k.first == c.kind; });
        if (kind == byKind.end())
            kind = byKind.insert(byKind.end(), {c.kind, Count{}});
        Count& count = kind->second;
        ++count.cases;
        writeBytes(DatabasePath, pristine);
        writeBytes(exportFile(), c.bytes);
        messages.clear();
        QElapsedTimer clock;
        clock.start();
        ImportZOKCPatients();
        const qint64 took = clock.elapsed();
        EXPECT_LT(took, 10000);
        if (took >= 3000)
            ++stoppedByClock;
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(readersLeft(), 0);
        const QString& text = messages[0];
        if (!text.startsWith("Завърших обработката на данните!")) {
            EXPECT_TRUE(text.endsWith("Нищо не е добавено.")) << text.toStdString();
            EXPECT_TRUE(fileBytes(DatabasePath) == pristine);
            ++count.refused;
            refusals[text.section(QLatin1Char('\r'), 0, 0)]++;
            continue;
        }
        EXPECT_TRUE(c.fund) << text.toStdString();
        const Done& sound = done[c.sqlite];
        const QStringList rows = practiceRows();
        QStringList differ;
        if (text != sound.message)
            differ << text.section(QLatin1Char('\r'), 1).replace('\r', ", ");
        for (qsizetype i = 0; i < std::max(rows.size(), sound.rows.size()); ++i) {
            const QStringList got = rows.value(i).split('|'), want = sound.rows.value(i).split('|');
            for (qsizetype f = 0; f < std::max(got.size(), want.size()); ++f)
                if (got.value(f) != want.value(f))
                    differ << got.value(f) + " for " + want.value(f);
        }
        if (differ.isEmpty()) {
            ++count.sound;
            continue;
        }
        EXPECT_TRUE(c.valueFlipped) << differ.join("; ").toStdString();
        ++count.other;
        changes << QString::fromStdString(c.name) + ": " + differ.mid(0, 3).join("; ");
    }
    std::printf("damaged exports: %d (%d stopped by the reader's wall clock)\n", int(cases.size()), stoppedByClock);
    std::printf("  %-18s %6s %8s %18s %18s\n", "kind", "cases", "refused", "as the sound file", "with other values");
    for (const auto& [kind, n] : byKind)
        std::printf("  %-18s %6d %8d %18d %18d\n", kind.c_str(), n.cases, n.refused, n.sound, n.other);
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
        std::printf("  %4d refused: %s\n", it.value(), qPrintable(it.key()));
    for (const QString& c : changes)
        std::printf("  %s\n", qPrintable(c));
    EXPECT_GE(cases.size(), 300u);
}

INSTANTIATE_TEST_SUITE_P(Halves, ZokcDamagedSet, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ColumnDefinitions" : "PagesCodePageAndCuts"); });

// Keys with quotes in them are looked up as any other text.
TEST_F(ZokcRefusal, QuotesInKeysAreOrdinaryText)
{
    {
        db::Connection c(exportFile(), db::OpenMode::Create);
        c.execScript(fileText(testDataFile("fund_export.sql")));
        c.exec("DELETE FROM Patients");
        c.exec("DELETE FROM address");
        c.exec("INSERT INTO Patients (IDNUMBER, NAME1, POL, BIRTHDATE, DATEREG) VALUES (?, 'Иван', 0, '1985-03-05', '2009-03-05')",
               {"85030'1241"});
        c.exec("INSERT INTO address (IDNUMBER, STREET1, TOWNVILLAG) VALUES (?, 'Витоша', ?)", {"85030'1241", "O'68"});
        c.exec("INSERT INTO eknm (TOWNVILLAG, KIND, TOWNVILLA2, MUNICIPALI, DISTRICTCO) VALUES (?, 'гр.', 'Кавички', ?, ?)",
               {"o'68", "M'1", "D'1"});
        c.exec("INSERT INTO s_code VALUES (?, 'Община \"А\"')", {"M'1"});
        c.exec("INSERT INTO st_code VALUES (?, 'Област ''Б''')", {"d'1"});
    }
    messages.clear();
    ImportZOKCPatients();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Завърших обработката на данните!"));
    const db::Rows rows = pacients();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(stored(rows[0], "EGN"), QString("85030'1241"));
    EXPECT_EQ(stored(rows[0], "Tawn"), QString("гр.Кавички"));
    EXPECT_EQ(stored(rows[0], "Obsh"), QString("Община \"А\""));
    EXPECT_EQ(stored(rows[0], "Obl"), QString("Област 'Б'"));
    EXPECT_EQ(stored(rows[0], "RZOK"), QString("D'1"));
}

// The two formats the engine writes: Jet 3, and Jet 4 with its larger pages,
// counts and offsets and its text in UCS-2.
const QList<QStringList> kJetFormats{{}, {"--jet4"}};

// What the sound fixture imports, as the practice then holds it.
class ZokcAsTheFixture : public ZokcRefusal {
protected:
    void SetUp() override
    {
        ZokcRefusal::SetUp();
        pristine = fileBytes(DatabasePath);
        writeBytes(exportFile(), fixtureBytes());
        messages.clear();
        ImportZOKCPatients();
        ASSERT_EQ(messages, QStringList{kSoundMessage});
        sound = practiceRows();
    }
    // The import of `exportBytes` into the practice as it was at the start.
    QString importOf(const QByteArray& exportBytes)
    {
        writeBytes(DatabasePath, pristine);
        writeBytes(exportFile(), exportBytes);
        messages.clear();
        ImportZOKCPatients();
        EXPECT_EQ(messages.size(), 1);
        return messages.value(0);
    }

    const QString kSoundMessage = QStringLiteral("Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4");
    QByteArray pristine;
    QStringList sound;
};

// Jet 3 keeps no reliable record of its text's code page: a file made under
// the general sort order names 1252 while its text is the Windows-1251 of
// the Bulgarian Windows that wrote it. Whatever the header names, the names
// read in Cyrillic.
TEST_F(ZokcAsTheFixture, AJetFileNamingAnotherCodePageImportsInCyrillic)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"written under 1252", jetExportOf({}, {"--code-page", "1252"})},
        {"1252", withCodePage(1252)},
        {"1250", withCodePage(1250)},
        {"0", withCodePage(0)},
        {"1251 with a bit flipped", withCodePage(1251 ^ 0x100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(importOf(c.bytes), kSoundMessage);
        EXPECT_EQ(practiceRows(), sound);
        EXPECT_EQ(stored(pacients().value(0), "Names"), QString("Иван Петров Иванов"));
    }
}

// A deleted column keeps its slot in the rows, and the others their numbers,
// variable indexes and fixed offsets: the table reads as before, without the
// deleted values.
TEST_F(ZokcAsTheFixture, AJetTableWithDeletedColumnsImportsAsTheFixture)
{
    for (const QStringList& format : kJetFormats) {
        SCOPED_TRACE(format.join(' ').toStdString());
        const QByteArray deleted = fixtureWithDeletedColumns(format);
        EXPECT_EQ(importOf(deleted), kSoundMessage);
        EXPECT_EQ(practiceRows(), sound);
        EXPECT_FALSE(practiceRows().join(' ').contains("остатък"));
    }
}

// The fund's tables hold more columns than the import reads, so that their
// rows run past 256 bytes, with tables of jumps; the engine leaves a deleted
// row's slot empty, and a row that outgrew its place on another page with a
// pointer in its slot. The table reads in its own order still: the moved
// first row of an EGN wins over the second, which comes after it.
TEST_F(ZokcAsTheFixture, AJetExportAsTheEngineLaysItOutImportsAsTheFixture)
{
    const QString script = fileText(testDataFile("fund_export.sql"))
        + "ALTER TABLE \"Patients\" ADD COLUMN \"NOTE1\" TEXT;\n"
          "ALTER TABLE \"Patients\" ADD COLUMN \"NOTE2\" TEXT;\n"
          "UPDATE \"Patients\" SET NOTE1 = replace(hex(zeroblob(150 + ID * 9)), '00', 'ж'),"
          " NOTE2 = replace(hex(zeroblob(255 - ID * 13)), '00', 'щ');\n"
          "ALTER TABLE \"address\" ADD COLUMN \"NOTE\" TEXT;\n"
          "UPDATE \"address\" SET NOTE = replace(hex(zeroblob(240)), '00', 'ш');\n"
          "INSERT INTO \"Patients\" (ID, IDNUMBER, NAME1, POL, BIRTHDATE, DATEREG)"
          " VALUES (12, '6101017777', 'Изтрит', 0, '1961-01-01', '2009-01-01');\n";
    for (const QStringList& format : kJetFormats) {
        SCOPED_TRACE(format.join(' ').toStdString());
        const QByteArray laidOut = jetExportOf(script, QStringList{"--deleted-row", "Patients.12", "--moved-row", "Patients.1",
                                                                   "--moved-row", "address.1", "--moved-row", "eknm.2"}
                                                           + format);
        EXPECT_EQ(importOf(laidOut), kSoundMessage);
        EXPECT_EQ(practiceRows(), sound);
    }
}

// The engine rewrites a row in place with shorter values and keeps its
// length: zeros lie between the values and the end of the data, which
// still says where the values end.
TEST_F(ZokcAsTheFixture, RowsTheEnginePaddedImportAsTheFixture)
{
    const QStringList padded{"--padded-row", "Patients.1:1", "--padded-row", "Patients.2:4", "--padded-row",
                             "Patients.11:2", "--padded-row", "address.1:3", "--padded-row", "eknm.3:2",
                             "--moved-row", "Patients.2"};
    for (const QStringList& format : kJetFormats) {
        SCOPED_TRACE(format.join(' ').toStdString());
        EXPECT_EQ(importOf(jetExportOf({}, padded + format)), kSoundMessage);
        EXPECT_EQ(practiceRows(), sound);
    }
}

// A text declared fixed-width lies among the fixed columns, padded with
// spaces to its width: the names read without the padding.
TEST_F(ZokcAsTheFixture, AFixedWidthNameImportsAsTheFixture)
{
    for (const QStringList& format : kJetFormats) {
        for (const QStringList& fixed : {QStringList{"--fixed-text", "Patients.NAME1:20"},
                                         QStringList{"--fixed-text", "Patients.NAME1", "--fixed-text", "eknm.Kind:4"}}) {
            SCOPED_TRACE((format + fixed).join(' ').toStdString());
            EXPECT_EQ(importOf(jetExportOf({}, fixed + format)), kSoundMessage);
            EXPECT_EQ(practiceRows(), sound);
        }
    }
}

// The fixture's Patients rows on their data page: where the page's row table
// and each row lie.
struct PatientsPage {
    int page = 0;              // its number
    QVector<int> rowStart;     // in the page, row 0 first
    int rowEnd(int row) const { return row == 0 ? kPage : rowStart[row - 1]; }
};

PatientsPage patientsPage(const QByteArray& bytes)
{
    PatientsPage p;
    for (int page = 3; page < bytes.size() / kPage; ++page) {
        const char* at = bytes.constData() + page * kPage;
        if (at[0] == 0x01 && qFromLittleEndian<quint32>(at + 4) == quint32(kPatientsPage)) {
            p.page = page;
            const int rows = qFromLittleEndian<quint16>(at + 8);
            for (int r = 0; r < rows; ++r)
                p.rowStart << (qFromLittleEndian<quint16>(at + 10 + 2 * r) & 0x1fff);
            break;
        }
    }
    return p;
}

// A damaged row's structure reads other bytes as its values: a row's offset
// moved by one byte adds a patient of EGN "503051241И" born 30.12.1899, a
// flipped variable offset shifts the EGN into the names. Each row is checked
// against its page and its table before it is read, and the refusal names
// the table and the row (counted from 1).
TEST_F(ZokcDamagedExport, JetRowsWhoseStructureDoesNotHoldAreRefused)
{
    const QByteArray fixture = fixtureBytes();
    const PatientsPage p = patientsPage(fixture);
    ASSERT_EQ(p.rowStart.size(), 11);
    const qsizetype page = qsizetype(p.page) * kPage;
    // Row 2 (the second, Мария) of Patients: 10 columns, two bytes of null
    // mask, 6 variable columns, so its count of them 3 bytes from its end.
    const qsizetype start = page + p.rowStart[1], last = page + p.rowEnd(1) - 1;
    ASSERT_EQ(fixture[start], char(10));
    ASSERT_EQ(fixture[last - 2], char(6));
    const auto edited = [&fixture](qsizetype at, int value, bool word = false) {
        QByteArray bytes = fixture;
        if (word)
            qToLittleEndian<quint16>(quint16(value), bytes.data() + at);
        else
            bytes[at] = char(value);
        return bytes;
    };
    const qsizetype offsetOfRow2 = page + 10 + 2;
    const qsizetype firstVariable = last - 3;   // the offset of IDNUMBER, just before the count
    const qsizetype endOfData = last - 3 - 6;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* named;
    } cases[] = {
        {"row offset one byte on", edited(offsetOfRow2, p.rowStart[1] + 1, true), "Ред 2 на таблица Patients е повреден: "},
        {"row offset one byte back", edited(offsetOfRow2, p.rowStart[1] - 1, true), "Ред 2 на таблица Patients е повреден: "},
        {"row overlapping the one before", edited(offsetOfRow2, p.rowStart[0] + 4, true),
         "Ред 2 на таблица Patients е повреден: мястото му в страница"},
        {"row in the row table", edited(offsetOfRow2, 12, true), "Ред 2 на таблица Patients е повреден: мястото му в страница"},
        {"row of no bytes", edited(offsetOfRow2, p.rowStart[0], true), "Ред 2 на таблица Patients е повреден: мястото му в страница"},
        {"more columns than the table", edited(start, 11), "Ред 2 на таблица Patients е повреден: полетата в него са 11, а в таблицата са от 1 до 10"},
        {"no columns", edited(start, 0), "Ред 2 на таблица Patients е повреден: полетата в него са 0"},
        {"more variable columns than the table", edited(last - 2, 7),
         "Ред 2 на таблица Patients е повреден: полетата с променлива дължина в него са 7, а в таблицата са до 6"},
        {"variable offset into the fixed part", edited(firstVariable, fixture[firstVariable] - 1),
         "Ред 2 на таблица Patients е повреден: полето DATEREG (байтове 12–19) е извън постоянната му част от 19 байта"},
        {"variable values begun past the fixed part", edited(firstVariable, fixture[firstVariable] + 1),
         "Ред 2 на таблица Patients е повреден: стойностите с променлива дължина започват в байт 22, а постоянната му част свършва в байт 21"},
        {"variable offsets out of order", edited(firstVariable - 1, fixture[firstVariable] - 1),
         "Ред 2 на таблица Patients е повреден: стойностите с променлива дължина не са една след друга"},
        {"end of data moved", edited(endOfData, fixture[endOfData] + 1), "Ред 2 на таблица Patients е повреден: краят на данните му"},
        {"fewer variable columns", edited(last - 2, 5), "Ред 2 на таблица Patients е повреден: "},
        {"a value marked Null", edited(last - 1, fixture[last - 1] & ~0x02),
         "Ред 2 на таблица Patients е повреден: полето IDNUMBER е без стойност (Null), а стойността му заема 10 байта"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = refusalOf(c.bytes);
        EXPECT_TRUE(text.startsWith(kDamaged + "\r" + QString::fromUtf8(c.named))) << text.toStdString();
    }
}

// A row that outgrew its place leaves a pointer in its slot (its number on
// its new page, then that page's in three bytes), which must name a row of
// the table flagged as moved that no other pointer names; otherwise a row
// would be read twice, or another table's bytes as a patient.
TEST_F(ZokcDamagedExport, JetPointersToMovedRowsThatDoNotHoldAreRefused)
{
    const QByteArray moved = jetExportOf({}, {"--moved-row", "Patients.1", "--moved-row", "Patients.2"});
    const PatientsPage p = patientsPage(moved);
    // The two moved rows after the 11 of the table, on the same page.
    ASSERT_EQ(p.rowStart.size(), 13);
    const qsizetype page = qsizetype(p.page) * kPage;
    const qsizetype first = page + p.rowStart[0], second = page + p.rowStart[1];
    ASSERT_EQ(moved[first], char(11));
    ASSERT_EQ(moved[second], char(12));
    ASSERT_EQ(qFromLittleEndian<quint16>(moved.constData() + first + 1), quint16(p.page));
    const auto edited = [&moved](qsizetype at, int value) {
        QByteArray bytes = moved;
        bytes[at] = char(value);
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* named;
    } cases[] = {
        {"to the table's definition", edited(first + 1, kPatientsPage), "Ред 1 на таблица Patients е повреден: указателят му към ред 11 на страница 4 е повреден: страницата не е на таблицата"},
        {"to a row the page does not have", edited(first, 40), "Ред 1 на таблица Patients е повреден: указателят му към ред 40 на страница 5 е повреден: на страницата няма такъв ред"},
        {"to a row not moved", edited(first, 3), "Ред 1 на таблица Patients е повреден: указателят му към ред 3 на страница 5 е повреден: редът не е отбелязан като преместен"},
        {"to the row another one names", edited(second, 11), "Ред 2 на таблица Patients е повреден: указателят му към ред 11 на страница 5 е повреден: към същия ред сочи и друг ред"},
        {"the sound file", moved, nullptr},   // last: it imports
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.named) {
            writeBytes(exportFile(), c.bytes);
            messages.clear();
            ImportZOKCPatients();
            EXPECT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 4"});
            continue;
        }
        const QString text = refusalOf(c.bytes);
        EXPECT_TRUE(text.startsWith(kDamaged + "\r" + QString::fromUtf8(c.named))) << text.toStdString();
    }
}

// A row whose every column is Null is a sound row from either kind of file:
// a patient without an EGN is skipped and counted, an address, settlement or
// code row without a key is not found.
TEST_F(ZokcAsTheFixture, AnAllNullRowIsTakenAlikeFromJetAndSqlite)
{
    const QString script = fileText(testDataFile("fund_export.sql"))
        + "INSERT INTO \"Patients\" DEFAULT VALUES;\n"
          "INSERT INTO \"address\" DEFAULT VALUES;\n"
          "INSERT INTO \"eknm\" DEFAULT VALUES;\n"
          "INSERT INTO \"s_code\" DEFAULT VALUES;\n"
          "INSERT INTO \"st_code\" DEFAULT VALUES;\n"
          // an address without a settlement beside the settlement without a key
          "UPDATE \"address\" SET TOWNVILLAG = NULL WHERE idnumber = '6712240180';\n";
    QStringList expected = sound;
    for (QString& row : expected) {
        if (!row.startsWith("Pacients: EGN=6712240180|"))
            continue;
        QStringList fields = row.split('|');
        for (QString& f : fields)
            for (const QString name : {"Tawn", "Obsh", "Obl", "RZOK", "ZR"})
                if (f.startsWith(name + "="))
                    f = name + "=" + kNull;
        row = fields.join('|');
    }
    ASSERT_NE(expected, sound);
    const QString skipped = QStringLiteral("Завърших обработката на данните!\rНови пациенти: 6\rПропуснати редове: 5");

    for (const QStringList& format : kJetFormats) {
        SCOPED_TRACE(format.join(' ').toStdString());
        EXPECT_EQ(importOf(jetExportOf(script, format)), skipped);
        EXPECT_EQ(practiceRows(), expected);
    }

    QTemporaryDir dir;
    const QString sqlite = dir.filePath("export.sqlite");
    {
        db::Connection c(sqlite, db::OpenMode::Create);
        c.execScript(script);
    }
    EXPECT_EQ(importOf(fileBytes(sqlite)), skipped);
    EXPECT_EQ(practiceRows(), expected);
}

// An EGN of white space alone names nobody, as Null and blanks do: such a
// row is skipped and counted, and adds no patient.
TEST_F(ZokcRefusal, APatientWhoseEgnIsWhiteSpaceAloneIsSkipped)
{
    for (const testing_support::BlankEgn& blank : testing_support::blankEgns()) {
        SCOPED_TRACE(blank.name);
        writeSqliteExport(exportFile(), "DELETE FROM Patients WHERE ID <> 1");
        {
            db::Connection c(exportFile(), db::OpenMode::ReadWrite);
            c.exec("INSERT INTO Patients (ID, IDNUMBER, NAME1, POL, BIRTHDATE, DATEREG) VALUES (2, ?, 'Празен', 0,"
                   " '1970-01-01', '2009-01-01')",
                   {blank.value});
        }
        {
            db::Connection c = db::Connection::main();
            c.exec("DELETE FROM Help");
            c.exec("DELETE FROM Dental");
            c.exec("DELETE FROM Pacients");
        }
        messages.clear();
        ImportZOKCPatients();
        EXPECT_EQ(messages, QStringList{"Завърших обработката на данните!\rНови пациенти: 1\rПропуснати редове: 1"});
        EXPECT_EQ(rowsOf("Pacients"), 1);
        EXPECT_EQ(rowsOf("Dental"), 1);
        EXPECT_EQ(rowsOf("Help"), 1);
    }
}

// Where a column was deleted, its slot stays in the rows, so the fixed
// columns do not tell where a row's values of variable length begin. Rows
// that hold as many columns begin them at one byte, though: a first offset
// moved by a bit or two, which would read a deleted value's bytes into the
// EGN, is refused, naming the table and the row; so is a count of columns
// that the row's fixed part or offsets belie. Each damage either is refused
// or imports as the sound file does.
TEST_F(ZokcAsTheFixture, DamagedRowsOfATableWithDeletedColumnsAreRefused)
{
    // Columns deleted within the fixed and the variable ones; a fixed one
    // deleted last, whose slot ends the fixed part; deleted and added ones.
    QString tail = fileText(testDataFile("fund_export.sql"))
        + "ALTER TABLE \"Patients\" ADD COLUMN \"OLDTAIL\" INTEGER;\n"
          "UPDATE \"Patients\" SET OLDTAIL = 12336 + ID;\n";
    const QString added = "ALTER TABLE \"Patients\" ADD COLUMN \"NEWNOTE\" TEXT;\n"
                          "ALTER TABLE \"Patients\" ADD COLUMN \"NEWNUM\" INTEGER;\n";
    const struct {
        const char* name;
        QByteArray bytes;
        int columns;   // each Patients row holds
    } layouts[] = {
        {"deleted within", fixtureWithDeletedColumns(), 12},
        {"deleted last", jetExportOf(tail, {"--deleted", "Patients.OLDTAIL"}), 11},
        {"deleted and added", jetExportOf(tail + added, {"--deleted", "Patients.OLDTAIL", "--added", "Patients.NEWNOTE",
                                                         "--added", "Patients.NEWNUM"}),
         11},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ASSERT_EQ(importOf(layout.bytes), kSoundMessage);
        ASSERT_EQ(practiceRows(), sound);
        const PatientsPage p = patientsPage(layout.bytes);
        ASSERT_EQ(p.rowStart.size(), 11);
        const qsizetype page = qsizetype(p.page) * kPage;
        for (int row = 0; row < 11; ++row) {
            const qsizetype start = page + p.rowStart[row], last = page + p.rowEnd(row) - 1;
            ASSERT_EQ(layout.bytes[start], char(layout.columns));
            // Two bytes of null mask, the count of variable columns, then
            // the first offset (the rows are shorter than 256 bytes).
            const qsizetype firstOffset = last - 3;
            const struct {
                qsizetype at;
                int flip;
            } damages[] = {{firstOffset, 1}, {firstOffset, 2}, {firstOffset, 3}, {start, 1}, {start, 2},
                           {start, 4}, {start, 8}, {start, 16}};
            for (const auto& d : damages) {
                SCOPED_TRACE(QStringLiteral("row %1, byte %2 ^ %3").arg(row + 1).arg(d.at - start).arg(d.flip).toStdString());
                QByteArray bytes = layout.bytes;
                bytes[d.at] = char(bytes[d.at] ^ d.flip);
                const QString message = importOf(bytes);
                if (message == kSoundMessage) {
                    EXPECT_EQ(practiceRows(), sound);
                    continue;
                }
                EXPECT_TRUE(message.startsWith(kDamaged + QStringLiteral("\rРед %1 на таблица Patients е повреден: ").arg(row + 1)))
                    << message.toStdString();
                EXPECT_EQ(rowsOf("Pacients"), 0);
            }
        }
    }
}

// The definition counts its table's rows, and the engine keeps the count
// exact: a deleted row whose flag is lost would come back as a patient, a
// row lost would go unnoticed. A deleted row whose bytes the engine has not
// given back yet stays deleted.
TEST_F(ZokcAsTheFixture, ATableGivesAsManyRowsAsItsDefinitionCounts)
{
    const QString script = fileText(testDataFile("fund_export.sql"))
        + "INSERT INTO \"Patients\" (ID, IDNUMBER, NAME1, POL, BIRTHDATE, DATEREG)"
          " VALUES (12, '6101017777', 'Изтрит Първи', 0, '1961-01-01', '2009-01-01');\n";
    const QByteArray twelve = jetExportOf(script);
    const PatientsPage p = patientsPage(twelve);
    ASSERT_EQ(p.rowStart.size(), 12);
    const qsizetype countAt = qsizetype(kPatientsPage) * kPage + 12, lastEntry = qsizetype(p.page) * kPage + 10 + 2 * 11;
    const auto withCount = [countAt](QByteArray bytes, quint32 count) {
        qToLittleEndian<quint32>(count, bytes.data() + countAt);
        return bytes;
    };
    ASSERT_EQ(qFromLittleEndian<quint32>(twelve.constData() + countAt), 12u);
    // The twelfth row deleted, its bytes still in place, and counted no more.
    QByteArray deleted = withCount(twelve, 11);
    deleted[lastEntry + 1] = char(deleted[lastEntry + 1] | 0x80);
    EXPECT_EQ(importOf(deleted), kSoundMessage);
    EXPECT_EQ(practiceRows(), sound);

    // The usage map of Patients: its row on page 1, named in the definition
    // (offset 35: the row in the low byte, the page above it); its first byte
    // the map's kind, of which the engine writes two.
    const qsizetype mapPointer = qsizetype(kPatientsPage) * kPage + 35;
    ASSERT_EQ(qFromLittleEndian<quint32>(twelve.constData() + mapPointer) >> 8, 1u);
    const int mapRow = twelve[mapPointer];
    const qsizetype mapAt = kPage + (qFromLittleEndian<quint16>(twelve.constData() + kPage + 10 + 2 * mapRow) & 0x1fff);
    ASSERT_EQ(twelve[mapAt], char(0));
    QByteArray mapOfAnotherKind = withCount(twelve, 12);
    mapOfAnotherKind[mapAt] = char(2);

    const struct {
        const char* name;
        QByteArray bytes;
        const char* named;
    } cases[] = {
        {"a usage map of a kind the engine does not write", mapOfAnotherKind, "Списъкът на страниците на таблица Patients е повреден"},
        {"the deleted row's flag lost", withCount(twelve, 11), "Таблица Patients е повредена: редовете в нея са 12, а описанието ѝ ги брои 11"},
        {"a row more counted", withCount(twelve, 13), "Таблица Patients е повредена: редовете в нея са 12, а описанието ѝ ги брои 13"},
        {"the count's high byte", withCount(twelve, 12 + (1u << 24)), "Таблица Patients е повредена: редовете в нея са 12, а описанието ѝ ги брои 16777228"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = importOf(c.bytes);
        EXPECT_TRUE(message.startsWith(kDamaged + "\r" + QString::fromUtf8(c.named))) << message.toStdString();
        EXPECT_EQ(rowsOf("Pacients"), 0);
    }
}

} // namespace
