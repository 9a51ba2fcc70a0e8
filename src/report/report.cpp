/*
 * Holds a report's layout, rows and format hook, and lays them out into a cached Rendered that
 * every output draws from. Any change made through layout(), setRows() or setFormatHook() drops
 * the cache, so the next rendered() lays the pages out again. start() runs initialize() and, when
 * no rows were set, fetches the rows of the layout's dataMember. end() runs terminate() once, and
 * only after a start. Page painting, the PDF writer and the printer all draw in twips.
 */
#include "report/report.h"

#include <QWidget>

#include "db/tempcopy.h"
#include "report/dataenvironment.h"
#include "report/layoutfile.h"
#include "services/globals.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::report {

Report::Report(Layout layout) : layout_(std::move(layout))
{
}

Report::Report(const QString& layoutPath) : layout_(loadLayout(layoutPath))
{
}

Report::~Report() = default;

QWidget* Report::preview() const
{
    return preview_.data();
}

void Report::setPreview(QWidget* w)
{
    preview_ = w;
}

Layout& Report::layout()
{
    // The mutable reference lets the caller change the layout, so the cached pages are dropped in
    // advance.
    rendered_.reset();
    return layout_;
}

void Report::setRows(db::Rows rows)
{
    rows_ = std::move(rows);
    // Rows set by initialize(), even an empty set, keep start() from replacing them with
    // dataMember rows.
    rowsSet_ = true;
    rendered_.reset();
}

void Report::setFormatHook(FormatHook hook)
{
    hook_ = std::move(hook);
    rendered_.reset();
}

void Report::start()
{
    if (started_)
        return;
    started_ = true;
    initialize();
    if (!rowsSet_ && !layout_.dataMember.isEmpty()) {
        try {
            setRows(DataEnvironment1::instance().rows(layout_.dataMember));
        } catch (...) {
            // terminate() undoes what initialize() set up; a DbError from it is swallowed so the
            // fetch error is the one rethrown.
            endAfterFailure();
            throw;
        }
    }
}

void Report::endAfterFailure()
{
    try {
        end();
    } catch (const db::DbError&) {
    }
}

void Report::end()
{
    // Calling end() before start(), or a second time, does nothing.
    if (!started_ || ended_)
        return;
    ended_ = true;
    terminate();
}

const Rendered& Report::rendered()
{
    if (!rendered_)
        rendered_ = render(layout_, rows_, hook_);
    return *rendered_;
}

void Report::paintPage(QPainter& painter, int page)
{
    report::paintPage(painter, rendered(), page);
}

namespace {

const QString kPdfNotWritten = QStringLiteral("PDF-файлът не е записан");

QPageLayout pageLayoutOf(const Rendered& r, bool landscape)
{
    // QPageSize takes portrait dimensions, so for landscape the paper is transposed back, and the
    // orientation flag turns it again.
    const QSizeF portrait = landscape ? r.paper.transposed() : r.paper;
    const QPageSize size(QSizeF(portrait.width() / kTwipsPerPoint, portrait.height() / kTwipsPerPoint),
                         QPageSize::Point, QString(), QPageSize::FuzzyOrientationMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

bool Report::renderToPdf(const QString& path, QString* error)
{
    const Rendered& r = rendered();
    try {
        // Begun before the pages are drawn: a folder it cannot be written
        // to is said at once. Made the owner's alone (patients' names and
        // EGNs), under a temporary name that fits beside a long one.
        db::WholeFile file(path, kPdfNotWritten);
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&pdf);
            // One painter unit becomes one twip, so paintPage draws without any scaling.
            writer.setResolution(kTwipsPerInch);
            writer.setPageLayout(pageLayoutOf(r, layout_.landscape));
            writer.setTitle(layout_.caption);
            writer.setCreator(kProductName);
            QPainter p;
            if (!p.begin(&writer))
                throw db::DbError(kPdfNotWritten, QDir::toNativeSeparators(path));
            for (int page = 1; page <= r.pageCount; ++page) {
                if (page > 1)
                    writer.newPage();
                report::paintPage(p, r, page);
            }
            p.end();
        }
        // The PDF is built in memory and handed over only after every page is painted. If painting
        // throws, commit() is never reached.
        file.write(pdf.data());
        file.commit();
    } catch (const db::DbError& e) {
        if (error)
            *error = e.userText();
        return false;
    }
    return true;
}

bool Report::print(QPrinter& printer)
{
    const Rendered& r = rendered();
    // Printed to a file, it holds what the saved PDF holds: the file is made
    // the owner's alone before the printer opens it (it keeps the modes).
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Creates the file if missing and sets owner-only modes even on an existing one. If it
        // cannot be opened, printing goes on anyway.
        const int fd = ::open(QFile::encodeName(printer.outputFileName()).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            (void)::fchmod(fd, S_IRUSR | S_IWUSR);
            ::close(fd);
        }
    }
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(r, layout_.landscape));
    if (printer.docName().isEmpty())
        printer.setDocName(layout_.caption);
    int from = 1, to = r.pageCount;
    // With 5 pages, a request for 3 to 0 prints 3..5, and 2 to 9 prints 2..5. If from ends past
    // to, no page is drawn.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(r.pageCount, printer.toPage() > 0 ? printer.toPage() : r.pageCount);
    }
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // Device pixels per twip, for example the printer's resolution divided by kTwipsPerInch.
    const double sx = printer.resolution() / double(kTwipsPerInch);
    bool first = true;
    for (int page = from; page <= to; ++page) {
        if (!first && !printer.newPage())
            return false;
        first = false;
        // save/restore keeps the scale from compounding across pages.
        p.save();
        p.scale(sx, sx);
        report::paintPage(p, r, page);
        p.restore();
    }
    return p.end();
}

} // namespace tav::report
