/*
 * Runs the Jet reader as a child process and turns its text output back into the five tables, and
 * also writes that output for the reader's side. The writer emits a header, then per table a
 * "table" line with the name and field count, an "r" line per row, and a closing "end" line with
 * the row counts, escaping each value. The parser checks each of these lines and returns nullopt
 * on any deviation, so a cut or garbled stream is refused as damaged. readZokcThroughReader takes
 * its program path and limits from zokcReader(), collects stdout within a time and size budget,
 * and maps crashes, overruns and malformed output to zokcDamaged, and a refusal line to the
 * reader's own DbError.
 */
#include "patients/zokcreader.h"

#include "db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <optional>
#include <variant>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tav::patients {

namespace {

// Under the sanitizers the reader cannot start with its address space bounded.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Lines of UTF-8 text, tab-separated: a header, then per table a "table"
// line and a "r" line a row, then "end" with the row counts; or the header
// and one "refused" line.

const QByteArray kReaderHeader = QByteArrayLiteral("tavlinora-jetread 1");
// A text of backslash and N is written with its backslash doubled, so this marker never stands for
// a real value.
const QByteArray kNullValue = QByteArrayLiteral("\\N");

void appendEscaped(QByteArray& out, const QString& value)
{
    // A null QString writes the marker, while an empty one writes nothing, which keeps Null apart
    // from "".
    if (value.isNull()) {
        out += kNullValue;
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    // Fast path: with nothing to escape, the UTF-8 bytes are appended as they are.
    if (std::none_of(utf8.cbegin(), utf8.cend(), [](char ch) { return ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r'; })) {
        out += utf8;
        return;
    }
    for (char ch : utf8) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
}

QByteArray escaped(const QString& value)
{
    QByteArray out;
    appendEscaped(out, value);
    return out;
}

// Returns QString() for the Null marker; any other field maps a null result to "", so an empty
// field never reads back as Null.
std::optional<QString> unescaped(QByteArrayView text)
{
    if (text == kNullValue)
        return QString();
    if (!text.contains('\\')) {
        QString value = QString::fromUtf8(text);
        return value.isNull() ? QStringLiteral("") : value;
    }
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end, or before an unknown letter, makes the whole output
        // malformed.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    QString value = QString::fromUtf8(out);
    return value.isNull() ? QStringLiteral("") : value;
}

// The five tables in the order of the reader's output.
std::vector<ExportTable*> tablesOf(ZokcExport& data)
{
    // This order must match fieldsOfTables() and the order in which the writer emits tables.
    return {&data.patients, &data.address, &data.eknm, &data.sCode, &data.stCode};
}

std::vector<const ExportTable*> tablesOf(const ZokcExport& data)
{
    return {&data.patients, &data.address, &data.eknm, &data.sCode, &data.stCode};
}

const std::vector<const QStringList*>& fieldsOfTables()
{
    static const std::vector<const QStringList*> f{&zokcPatientsFields(), &zokcAddressFields(), &zokcEknmFields(),
                                                   &zokcCodeFields(), &zokcDistrictFields()};
    return f;
}

// Empty parts are kept: "a\t\t" splits into "a", "" and "", so empty trailing values still count
// toward a row's width.
QList<QByteArrayView> split(QByteArrayView text, char sep)
{
    QList<QByteArrayView> parts;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == sep) {
            parts << text.sliced(from, i - from);
            from = i + 1;
        }
    }
    parts << text.sliced(from);
    return parts;
}

struct ReaderRefusal {
    QString message, detail;
};

// The tables, or what the reader refused; nullopt when the output is not
// whole and well formed.
std::optional<std::variant<ZokcExport, ReaderRefusal>> parseReaderOutput(const QByteArray& output, const QString& path)
{
    // A stream cut mid-line lacks the final newline; chopping it stops split from yielding an
    // empty last line.
    if (!output.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArrayView> lines = split(QByteArrayView(output).chopped(1), '\n');
    if (lines.isEmpty() || lines[0] != kReaderHeader)
        return std::nullopt;
    // A refusal is accepted only as the sole line after the header.
    if (lines.size() == 2 && lines[1].startsWith("refused\t")) {
        const QList<QByteArrayView> parts = split(lines[1], '\t');
        if (parts.size() != 3)
            return std::nullopt;
        const auto message = unescaped(parts[1]), detail = unescaped(parts[2]);
        if (!message || !detail || message->isEmpty())
            return std::nullopt;
        return ReaderRefusal{*message, *detail};
    }
    ZokcExport data;
    data.path = path;
    const std::vector<ExportTable*> tables = tablesOf(data);
    qsizetype at = 1;
    QList<QByteArray> counts;
    for (size_t t = 0; t < tables.size(); ++t) {
        if (at >= lines.size() || !lines[at].startsWith("table\t"))
            return std::nullopt;
        const QList<QByteArrayView> head = split(lines[at++], '\t');
        const auto name = head.size() == 3 ? unescaped(head[1]) : std::nullopt;
        // The declared field count must equal what the import asks for, e.g. "table\tPATIENTS\t9"
        // for the nine patient fields.
        if (!name || name->isEmpty() || head[2].toInt() != fieldsOfTables()[t]->size())
            return std::nullopt;
        tables[t]->name = *name;
        const qsizetype width = fieldsOfTables()[t]->size();
        while (at < lines.size() && lines[at].startsWith("r\t")) {
            const QList<QByteArrayView> parts = split(lines[at++], '\t');
            // The leading "r" is a part too, so a nine-field patient row splits into ten.
            if (parts.size() != width + 1)
                return std::nullopt;
            QStringList row;
            row.reserve(width);
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const auto v = unescaped(parts[i]);
                if (!v)
                    return std::nullopt;
                row << *v;
            }
            tables[t]->rows.push_back(std::move(row));
        }
        counts << QByteArray::number(tables[t]->rows.size());
    }
    // "end" must be the last line and repeat the counts parsed, e.g.
    // "end\t120\t118\t5000\t30\t28"; a lost row line changes one count and fails here.
    if (at != lines.size() - 1 || lines[at] != QByteArray("end\t" + counts.join('\t')))
        return std::nullopt;
    return data;
}

// The Jet export read by the reader program, where libmdb's crash or
// endless loop on a damaged file cannot reach this one: ended past its
// wall-clock time, its memory and its output bounded.
} // namespace

ZokcExport readZokcThroughReader(const QString& path)
{
    const ZokcReader& reader = zokcReader();
    // An empty program means the reader beside this executable.
    const QString program = reader.program.isEmpty()
        ? QDir(QCoreApplication::applicationDirPath()).filePath(kZokcReaderName)
        : reader.program;
    QProcess p;
    p.setProgram(program);
    p.setArguments(QStringList(reader.arguments) << path);
    p.setStandardInputFile(QProcess::nullDevice());
    // libmdb's warnings are no concern of the user's.
    p.setStandardErrorFile(QProcess::nullDevice());
    // Taken before the fork: in the child, a different parent means this process died before prctl
    // took effect.
    const pid_t parent = getpid();
    const rlim_t memory = rlim_t(reader.memoryBytes);
    // The modifier runs in the child after fork and before exec.
    p.setChildProcessModifier([parent, memory] {
        // Ended with this program, should it end first.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // The address space is capped at memoryBytes, 1 GiB by default.
        if (!kSanitized) {
            const rlimit space{memory, memory};
            setrlimit(RLIMIT_AS, &space);
        }
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (kSanitized) {
        // The sanitizers reserve more address space than any limit allows.
        const QString limit = QStringLiteral("hard_rss_limit_mb=%1").arg(reader.memoryBytes >> 20);
        const QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), options.isEmpty() ? limit : options + QLatin1Char(':') + limit);
    }
    p.setProcessEnvironment(env);

    QElapsedTimer clock;
    clock.start();
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(reader.wallClockMs))
        throw db::DbError(QStringLiteral("Програмата %1, която чете файловете на Jet, не може да бъде стартирана").arg(kZokcReaderName),
                          QDir::toNativeSeparators(program) + QStringLiteral(": ") + p.errorString());
    // Far more than any practice's export; a reader gone wrong stops here.
    constexpr qsizetype kOutputLimit = qsizetype(256) << 20;
    QByteArray output;
    bool overrun = false;
    // Each wait lasts at most 100 ms or the time left, so the deadline and size are checked at
    // least that often; output may pass the limit by one read before the check stops it.
    while (p.state() != QProcess::NotRunning) {
        const qint64 left = reader.wallClockMs - clock.elapsed();
        if (left <= 0 || output.size() > kOutputLimit) {
            overrun = true;
            break;
        }
        const int slice = int(std::min<qint64>(left, 100));
        // With no data and the process still running, the slice is spent waiting for it to finish
        // instead.
        if (!p.waitForReadyRead(slice) && p.state() != QProcess::NotRunning)
            p.waitForFinished(slice);
        output += p.readAllStandardOutput();
    }
    if (overrun) {
        // Killed, then reaped for at most five seconds before the refusal is thrown.
        p.kill();
        p.waitForFinished(5000);
        throw zokcDamaged(path);
    }
    // Whatever the process wrote just before exiting.
    output += p.readAllStandardOutput();
    // A crash or a nonzero exit code counts as damage even if the output looked whole.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw zokcDamaged(path);
    auto parsed = parseReaderOutput(output, path);
    if (!parsed)
        throw zokcDamaged(path);
    // The reader's own refusal passes through with its message and detail unchanged.
    if (auto* refusal = std::get_if<ReaderRefusal>(&*parsed))
        throw db::DbError(refusal->message, refusal->detail);
    return std::get<ZokcExport>(std::move(*parsed));
}

ZokcReader& zokcReader()
{
    // One shared, mutable instance: changes to program, arguments or limits apply to every later
    // read.
    static ZokcReader reader;
    return reader;
}

QByteArray zokcReaderOutput(const ZokcExport& data)
{
    // Mirrors parseReaderOutput line for line, so its output parses back to the same tables.
    QByteArray out = kReaderHeader + '\n';
    QList<QByteArray> counts;
    const std::vector<const ExportTable*> tables = tablesOf(data);
    for (size_t t = 0; t < tables.size(); ++t) {
        const ExportTable& table = *tables[t];
        // The expected field count is written, not the row's width; the parser then demands that
        // width of every row.
        out += "table\t" + escaped(table.name) + '\t' + QByteArray::number(fieldsOfTables()[t]->size()) + '\n';
        for (const QStringList& row : table.rows) {
            out += 'r';
            for (const QString& v : row) {
                out += '\t';
                appendEscaped(out, v);
            }
            out += '\n';
        }
        counts << QByteArray::number(table.rows.size());
    }
    out += "end\t" + counts.join('\t') + '\n';
    return out;
}

QByteArray zokcReaderOutput(const QString& refusal, const QString& detail)
{
    // The refusal form: the header and a single line, as the parser requires.
    return kReaderHeader + '\n' + "refused\t" + escaped(refusal) + '\t' + escaped(detail) + '\n';
}

} // namespace tav::patients
