#include "databind/datagrid.h"

#include "db/database.h"
#include "services/dialogs.h"
#include "services/plaintext.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <functional>
#include <utility>

namespace tav {

namespace {
using Format = DataControl::Format;

// Column widths are stored in twips and shown in pixels by dividing by this: 1500 twips gives a
// 100-pixel column.
constexpr int kTwipsPerPixel = 15;

// Money is right-aligned and Yes/No centered; Date and Text fall through to left alignment. All
// are vertically centered, and the same value aligns the text in an open box.
Qt::Alignment alignmentOf(Format f)
{
    switch (f) {
    case Format::Money:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Format::YesNo:
        return Qt::AlignCenter;
    case Format::Date:
    case Format::Text:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Record selectors: the current row, the current row with unstored edits,
// the new-row line.
const QString kCurrentMark = QStringLiteral("►");
// Its width also sets the vertical header's minimum width in the constructor, so the widest mark
// always fits.
const QString kEditingMark = QStringLiteral("✎");
const QString kNewLineMark = QStringLiteral("*");
}

// ---------------------------------------------------------------- model

class DataGridModel : public QAbstractTableModel {
public:
    // One shown column. field names the control's field, format drives conversion, alignment and
    // drawing, readOnly is checked by cellEditable, and a widthTwips of 0 leaves the view's own
    // width.
    struct Column {
        QString caption;
        QString field;
        Format format = Format::Text;
        bool readOnly = false;
        int widthTwips = 0;
    };

    explicit DataGridModel(DataGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    // DataGrid edits this directly. addColumn wraps its change in changeColumns so views reset,
    // while setColumnReadOnly and setColumnWidthTwips change entries with no reset.
    QVector<Column> columns;

    // Swaps the control inside one model reset, cutting the old control's connections to this
    // model first. Each control signal is paired with the matching begin/end call, so the control
    // must send each AboutTo signal before its done signal.
    void attach(DataControl* data)
    {
        beginResetModel();
        if (data_)
            data_->disconnect(this);
        data_ = data;
        if (data_) {
            connect(data_, &DataControl::rowsAboutToBeReset, this, [this] { beginResetModel(); });
            connect(data_, &DataControl::rowsReset, this, [this] {
                endResetModel();
                // After a reset the remembered marked row means nothing, so markCurrent must not
                // repaint it.
                lastMarked_ = -1;
            });
            connect(data_, &DataControl::rowAboutToBeInserted, this, [this](int pos) {
                // Typed into the new-row line: that line becomes the row and a
                // fresh line follows it, so the cursor stays where it is.
                lineBecomesRow_ = showsAddLine() && pos == dataRows();
                // Example: with 5 records and the line at row 5, an insert at pos 5 reports row 6
                // as new, so the cursor's row 5 keeps its place.
                const int at = lineBecomesRow_ ? pos + 1 : pos;
                beginInsertRows({}, at, at);
            });
            connect(data_, &DataControl::rowInserted, this, [this](int pos) {
                endInsertRows();
                // The old line's row now holds a record: its cells and header mark are refreshed.
                if (lineBecomesRow_)
                    rowDataChanged(pos);
                lineBecomesRow_ = false;
            });
            connect(data_, &DataControl::rowAboutToBeRemoved, this, [this](int pos) {
                beginRemoveRows({}, pos, pos);
            });
            connect(data_, &DataControl::rowRemoved, this, [this](int) {
                endRemoveRows();
                // Rows below the removed one shift up, so the remembered marked row may point at
                // another record.
                lastMarked_ = -1;
            });
            connect(data_, &DataControl::rowChanged, this, [this](int pos) { rowDataChanged(pos); });
            // Connected before the grid's own reposition handler, so the header mark moves before
            // the grid moves its cursor.
            connect(data_, &DataControl::reposition, this, [this] { markCurrent(); });
        }
        endResetModel();
    }

    // The view rebuilds after the reset, and the grid's modelReset handler then reapplies stored
    // widths.
    void changeColumns(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

    // Resets only on a real change; each caller calls followControl afterwards to put the cursor
    // back.
    void setAddLine(bool shown)
    {
        if (shown == addLine_)
            return;
        beginResetModel();
        addLine_ = shown;
        endResetModel();
    }

    // A missing or closed control gives no rows and no line, so nothing reads a closed control.
    int dataRows() const { return data_ && data_->isOpen() ? data_->recordCount() : 0; }
    bool showsAddLine() const { return addLine_ && data_ && data_->isOpen(); }
    // The line sits just past the last record: with 5 records it is row 5. It is -1 when not
    // shown.
    int addLineRow() const { return showsAddLine() ? dataRows() : -1; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : dataRows() + (showsAddLine() ? 1 : 0);
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.column() >= columns.size())
            return {};
        const Column& c = columns[index.column()];
        // Rows at or past dataRows can only be the new-row line.
        const bool line = index.row() >= dataRows();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            if (c.format == Format::YesNo || line)
                return c.format == Format::YesNo ? QVariant() : QVariant(QString());
            // fieldText turns the stored value into text for the column's format; hasPendingEdit
            // compares the box against this same text.
            const QString text = fieldText(data_->rows()[index.row()].value(c.field), c.format);
            // A lone CR breaks the shown line as LF does, not running the
            // two lines together; the box edits the text as stored.
            if (role == Qt::DisplayRole && text.contains(QLatin1Char('\r')))
                return plainLines(text);
            return text;
        }
        case Qt::CheckStateRole:
            if (c.format != Format::YesNo || line)
                return {};
            // Any nonzero stored value counts as checked.
            return data_->rows()[index.row()].value(c.field).toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignmentOf(c.format));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Horizontal)
            return section < columns.size() ? columns[section].caption : QString();
        // Marks go on the new-row line, and on the current record only, where the editing mark
        // shows while the record is new or changed.
        if (section == addLineRow())
            return kNewLineMark;
        if (grid_->isCurrentDataRow(section))
            return data_->isNewRow() || data_->isDirty() ? kEditingMark : kCurrentMark;
        return QString();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Yes/No cells never open a box; the delegate's editorEvent toggles them instead.
        if (grid_->cellEditable(index) && columns[index.column()].format != Format::YesNo)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Cleared first, so only a refusal met in this very call, through refuseTyped, keeps the
        // box open in closeEditor.
        grid_->keepEditor_ = false;
        if (!index.isValid() || !data_)
            return false;
        const Column& c = columns[index.column()];
        QVariant v;
        if (c.format == Format::YesNo) {
            if (role != Qt::CheckStateRole)
                return false;
            // A Yes/No field is always written as 1 or 0.
            v = value.toInt() == Qt::Checked ? 1 : 0;
        } else {
            if (role != Qt::EditRole)
                return false;
            try {
                // A DbError here means the text can't be converted for the column's format: it is
                // reported and nothing is written.
                v = fieldValue(value.toString(), c.format);
            } catch (const db::DbError& e) {
                grid_->refuseTyped(index, e.userText());
                return false;
            }
        }
        return grid_->writeCell(index.row(), index.column(), v);
    }

    // Refreshes every cell and the header mark of one row. Rows out of range, or a grid with no
    // columns, are ignored, since index() would then be invalid.
    void rowDataChanged(int pos)
    {
        if (pos < 0 || pos >= rowCount() || columns.isEmpty())
            return;
        Q_EMIT dataChanged(index(pos, 0), index(pos, int(columns.size()) - 1));
        Q_EMIT headerDataChanged(Qt::Vertical, pos, pos);
    }

private:
    // Repaints the header of the row marked last and of the control's present row, so the mark
    // moves without repainting the whole header.
    void markCurrent()
    {
        const int n = rowCount();
        if (lastMarked_ >= 0 && lastMarked_ < n)
            Q_EMIT headerDataChanged(Qt::Vertical, lastMarked_, lastMarked_);
        lastMarked_ = data_ ? data_->absolutePosition() : -1;
        if (lastMarked_ >= 0 && lastMarked_ < n)
            Q_EMIT headerDataChanged(Qt::Vertical, lastMarked_, lastMarked_);
    }

    DataGrid* grid_;
    // QPointer, so it reads as null once the control is destroyed.
    QPointer<DataControl> data_;
    bool addLine_ = false;
    // Carried from rowAboutToBeInserted to rowInserted for the one insert in progress.
    bool lineBecomesRow_ = false;
    int lastMarked_ = -1;
};

// ---------------------------------------------------------------- delegate

// The box of a cell being edited. It lets the grid go before it is taken
// apart: events sent while QWidget's destructor runs must not find it as the
// grid's QLineEdit.
class CellEditor : public QLineEdit {
public:
    CellEditor(QWidget* parent, DataGrid* grid) : QLineEdit(parent), grid_(grid) {}
    // Clears the grid's record of this box before QLineEdit's parts are torn down.
    ~CellEditor() override
    {
        if (grid_)
            grid_->editorGoing(this);
    }
    // The grid goes first (its children go in QWidget's destructor).
    void forgetGrid() { grid_ = nullptr; }

private:
    // Null once the grid has been destroyed first.
    DataGrid* grid_;
};

// Opens boxes for text cells, paints the current row's look, draws Yes/No cells as centered check
// boxes and screens the open box's keys for the grid.
class DataGridDelegate : public QStyledItemDelegate {
public:
    explicit DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The box is registered with the grid before the view gets it, so editor_ and editorIndex_ are
    // set from its first event.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new CellEditor(parent, grid_);
        e->setFrame(false);
        e->setAlignment(alignmentOf(format(index)));
        grid_->editorOpened(e, index);
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Only when the cell opens: a change elsewhere in the row must not
        // overwrite what is being typed.
        if (editor->property("filled").toBool())
            return;
        // The flag lives on the box itself, so each newly opened box is filled exactly once.
        editor->setProperty("filled", true);
        if (auto* e = qobject_cast<QLineEdit*>(editor))
            e->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* e = qobject_cast<QLineEdit*>(editor))
            model->setData(index, e->text(), Qt::EditRole);
    }

    // Selection is off, so the look is made here. The current cell is drawn as selected, and other
    // cells of its row get a tint 4 parts Base to 1 part Highlight: Base 255,255,255 with
    // Highlight 0,120,215 gives 204,228,247.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QModelIndex current = grid_->currentIndex();
        if (index == current) {
            opt.state |= QStyle::State_Selected;
        } else if (current.isValid() && index.row() == current.row()) {
            const QColor base = opt.palette.color(QPalette::Base);
            const QColor mark = opt.palette.color(QPalette::Highlight);
            opt.backgroundBrush = QColor((base.red() * 4 + mark.red()) / 5, (base.green() * 4 + mark.green()) / 5,
                                         (base.blue() * 4 + mark.blue()) / 5);
        }
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        if (format(index) != Format::YesNo) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            return;
        }
        // Yes/No: the box in the middle of the cell.
        const QVariant check = index.data(Qt::CheckStateRole);
        // The stock indicator and text are dropped, so the standard drawing paints only background
        // and focus; the box is drawn afterwards, centered.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // New-row line cells have no check state, so they get background only.
        if (!check.isValid())
            return;
        // Drawn as the window's own check boxes are.
        QStyleOptionButton box;
        box.initFrom(opt.widget);
        const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &box, opt.widget),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, &box, opt.widget));
        box.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect);
        box.state = QStyle::State_Enabled | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
    }

    // Yes/No cells are toggled here, by a left-button release inside the cell or by Space or
    // Select. Other events return false so the view handles them.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (format(index) != Format::YesNo)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        bool toggle = false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            toggle = m->button() == Qt::LeftButton && option.rect.contains(m->position().toPoint());
            break;
        }
        case QEvent::MouseButtonDblClick:
            return true;   // two clicks toggle twice, nothing more
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            return false;
        }
        // Toggles are refused on read-only cells and on rows that aren't the control's current
        // record, since writeCell writes only to that record.
        if (!toggle || !grid_->cellEditable(index) || !grid_->isCurrentDataRow(index.row()))
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // cellEdited is sent only when the write was taken.
        if (model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole))
            Q_EMIT grid_->cellEdited();
        return true;
    }

protected:
    // Only the grid's own open box is screened; other objects, or any object once the grid is
    // gone, get the base filter.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!grid_ || object != grid_->editorObject_)
            return QStyledItemDelegate::eventFilter(object, event);
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Taken here, so the window's default button never sees it.
                grid_->editorEnter();
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                // Refused text keeps the box open with a message. Otherwise a visible column
                // further along lets the base filter move to that cell.
                if (!grid_->editorTextAccepted(true))
                    return true;
                if (grid_->tabOutOfRow(k->key() == Qt::Key_Tab))
                    return true;
                break;
            case Qt::Key_Escape:
                // A cell opened on a new row and left unchanged: Escape gives
                // the row up, as it does once the cell is closed.
                if (!grid_->hasPendingEdit() && grid_->data_ && grid_->data_->isNewRow()) {
                    grid_->giveUpNewRow();
                    return true;
                }
                break;
            default:
                // Printable keys go to the grid's keyPress handlers first, and a key they cancel
                // never reaches the box. A key that the grid forwarded while opening the box was
                // already delivered there, so it is skipped.
                if (event != grid_->forwardedKey_ && !k->text().isEmpty() && k->text().at(0).isPrint()
                    && !grid_->deliverKey(k->text().at(0).unicode()))
                    return true;
                break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Text that is refused stays in the open cell until it is
            // corrected or the cell is left through the grid, with a message.
            if (!grid_->editorTextAccepted(false))
                return false;
        }
        // The base filter's own handling, such as Tab moving to the next cell, runs only for
        // events not taken above.
        return QStyledItemDelegate::eventFilter(object, event);
    }

public:
    // Called by the grid's destructor; eventFilter then passes everything to the base class.
    void forgetGrid() { grid_ = nullptr; }

private:
    Format format(const QModelIndex& index) const
    {
        // columns.value gives a default Column, formatted Text, for a column past the end.
        return grid_->model_->columns.value(index.column()).format;
    }

    DataGrid* grid_;
};

// ---------------------------------------------------------------- selection

// Every change of the current cell passes here first: the control's row is
// left by its rule before the cursor moves.
class DataGridSelection : public QItemSelectionModel {
public:
    // Put in place of the view's stock selection model by the grid's constructor.
    DataGridSelection(QAbstractItemModel* model, DataGrid* grid) : QItemSelectionModel(model, grid), grid_(grid) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        // Moves made by the grid itself (moving_), clearing the cursor, and staying on the same
        // cell pass straight through.
        if (grid_->moving_ || !index.isValid() || index == currentIndex()) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        // An invalid target means the row couldn't be left, and the cursor stays where it is.
        const QModelIndex target = grid_->leaveFor(index);
        if (target.isValid())
            QItemSelectionModel::setCurrentIndex(target, command);
    }

private:
    DataGrid* grid_;
};

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    model_ = new DataGridModel(this);
    setModel(model_);
    // setSelectionModel doesn't delete the model it replaces, so the stock one is deleted here.
    QItemSelectionModel* stock = selectionModel();
    setSelectionModel(new DataGridSelection(model_, this));
    delete stock;
    setItemDelegate(new DataGridDelegate(this));
    // No selection at all: the delegate's paint shows the current cell and row.
    setSelectionMode(QAbstractItemView::NoSelection);
    // AnyKeyPressed lets typing open a box, but keyPressEvent first offers each printable key to
    // keyPress handlers.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // Tab leaves the grid, as between the window's other controls; within a
    // cell being edited it goes on to the next cell of the row, and past the
    // row's last cell on to the next control.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(kEditingMark) + 10);
    // A reset rebuilds the header's sections, so stored widths are put back: 1440 twips gives 96
    // pixels. Widths of 0 are left to the view.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        for (int i = 0; i < model_->columns.size(); ++i)
            if (model_->columns[i].widthTwips > 0)
                setColumnWidth(i, model_->columns[i].widthTwips / kTwipsPerPixel);
    });
}

DataGrid::~DataGrid()
{
    // Unregisters from the control first, while the grid is still whole.
    if (data_)
        data_->removePendingEdit(this);
    // A cell still open is closed while the grid is whole: its box would
    // otherwise lose its focus, and raise events, as the grid is taken apart.
    if (editor_)
        QTableView::closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    // Cleared, since the box may still exist and be destroyed later.
    editor_ = nullptr;
    editorObject_ = nullptr;
    // The delegate and any remaining boxes stop calling into the grid, whose children are
    // destroyed after this body runs.
    static_cast<DataGridDelegate*>(itemDelegate())->forgetGrid();
    for (CellEditor* e : viewport()->findChildren<CellEditor*>())
        e->forgetGrid();
}

// Order matters: the old control is unregistered and disconnected, the model is attached, and the
// new control's signals follow. The line and cursor are then set up for the new control.
void DataGrid::setDataControl(DataControl* data)
{
    if (data_ == data)
        return;
    if (data_) {
        data_->removePendingEdit(this);
        data_->disconnect(this);
    }
    data_ = data;
    model_->attach(data);
    if (data_) {
        data_->addPendingEdit(this);
        connect(data_, &DataControl::reposition, this, &DataGrid::followControl);
        connect(data_, &DataControl::rowsReset, this, &DataGrid::followControl);
    }
    model_->setAddLine(allowAddNew_ && !readOnly_);
    followControl();
}

int DataGrid::addColumn(const QString& caption, const QString& field, Format format, int widthTwips)
{
    // Happens inside a reset so the view picks up the new column; followControl then puts the
    // cursor back after the reset.
    model_->changeColumns([&] { model_->columns.push_back({caption, field, format, false, widthTwips}); });
    followControl();
    return int(model_->columns.size()) - 1;
}

int DataGrid::columnCount() const
{
    return int(model_->columns.size());
}

QString DataGrid::columnField(int column) const
{
    return model_->columns.value(column).field;
}

QString DataGrid::columnCaption(int column) const
{
    return model_->columns.value(column).caption;
}

// Field names match regardless of case; the first match wins and -1 means none.
int DataGrid::columnOf(const QString& field) const
{
    for (int i = 0; i < model_->columns.size(); ++i)
        if (model_->columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// No reset: the change counts from the next flags or edit check, and a box already open stays
// open.
void DataGrid::setColumnReadOnly(int column, bool readOnly)
{
    if (column >= 0 && column < model_->columns.size())
        model_->columns[column].readOnly = readOnly;
}

// Zero or negative widths are stored but leave the view's present width.
void DataGrid::setColumnWidthTwips(int column, int twips)
{
    if (column < 0 || column >= model_->columns.size())
        return;
    model_->columns[column].widthTwips = twips;
    if (twips > 0)
        setColumnWidth(column, twips / kTwipsPerPixel);
}

void DataGrid::setReadOnly(bool readOnly)
{
    // An open box is closed with its text discarded before the grid turns read-only.
    if (readOnly && isEditing())
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    readOnly_ = readOnly;
    model_->setAddLine(allowAddNew_ && !readOnly_);
    followControl();
}

void DataGrid::setAllowAddNew(bool allow)
{
    allowAddNew_ = allow;
    model_->setAddLine(allowAddNew_ && !readOnly_);
    followControl();
}

int DataGrid::currentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

bool DataGrid::isEditing() const
{
    // A box that exists but is hidden doesn't count as editing.
    return editor_ && !editor_->isHidden();
}

QString DataGrid::cellText(int column) const
{
    if (column < 0 || column >= model_->columns.size())
        return QString();
    // The open box's text wins when it is this column's box on the cursor's row, so callers see
    // typed text before it is stored.
    if (isEditing() && editorIndex_.column() == column && editorIndex_.row() == currentIndex().row())
        return editor_->text();
    if (!data_ || !data_->hasCurrent())
        return QString();
    const auto& c = model_->columns[column];
    return fieldText(data_->field(c.field), c.format);
}

void DataGrid::setCellText(int column, const QString& text)
{
    if (!data_ || column < 0 || column >= model_->columns.size())
        return;
    const auto& c = model_->columns[column];
    // Converted first, so a conversion error is thrown before anything changes.
    const QVariant value = fieldValue(text, c.format);
    if (isEditing() && editorIndex_.column() == column && editorIndex_.row() == currentIndex().row())
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    if (data_->hasCurrent())
        data_->setField(c.field, value);
    else if (currentIndex().isValid() && currentIndex().row() == model_->addLineRow())
        writeCell(currentIndex().row(), column, value);
}

// Returns true when no box is open. Otherwise the text is checked, with a message on refusal,
// written through the model's setData, and only then is the box closed.
bool DataGrid::commitEdit()
{
    if (!isEditing())
        return true;
    if (!editorTextAccepted(true))
        return false;
    // The box is held before the write, so the same box is the one closed.
    QLineEdit* editor = editor_;
    if (!model_->setData(editorIndex_, editor->text(), Qt::EditRole))
        return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataGrid::cancelEdit()
{
    if (isEditing())
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
}

bool DataGrid::editCell(int column)
{
    if (!data_ || column < 0 || column >= model_->columns.size())
        return false;
    // The row is the control's current record or, with none, the new-row line.
    const int row = data_->hasCurrent() ? data_->absolutePosition() : model_->addLineRow();
    if (row < 0)
        return false;
    const QModelIndex idx = model_->index(row, column);
    if (currentIndex() != idx) {
        // The move goes through leaveFor and may be refused, in which case no box opens.
        setCurrentIndex(idx);
        if (currentIndex() != idx)
            return false;
    }
    if (!(model_->flags(idx) & Qt::ItemIsEditable))
        return false;
    edit(idx);
    return isEditing();
}

// True only for an open box on the current record whose text differs from the stored value's text;
// a box on the new-row line never counts.
bool DataGrid::hasPendingEdit() const
{
    if (!isEditing() || !data_ || !isCurrentDataRow(editorIndex_.row()))
        return false;
    const auto& c = model_->columns[editorIndex_.column()];
    return editor_->text() != fieldText(data_->field(c.field), c.format);
}

void DataGrid::flushPendingEdit()
{
    if (!isEditing() || !data_ || !isCurrentDataRow(editorIndex_.row()))
        return;
    const auto& c = model_->columns[editorIndex_.column()];
    const QVariant value = fieldValue(editor_->text(), c.format);   // throws: nothing written
    QLineEdit* editor = editor_;
    // A value equal to the stored one, by sameFieldValue for the format, isn't written again.
    if (!sameFieldValue(data_->field(c.field), value, c.format))
        data_->setField(c.field, value);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::editorOpened(QLineEdit* editor, const QModelIndex& index)
{
    editor_ = editor;
    editorObject_ = editor;
    editorIndex_ = index;
    // Each change the user types is announced through cellEdited.
    connect(editor, &QLineEdit::textEdited, this, &DataGrid::cellEdited);
}

// A trial conversion of the box's text. On refusal the message is optional, and the box is
// refocused with its text selected for correction.
bool DataGrid::editorTextAccepted(bool showMessage)
{
    if (!isEditing())
        return true;
    try {
        fieldValue(editor_->text(), model_->columns.value(editorIndex_.column()).format);
        return true;
    } catch (const db::DbError& e) {
        if (showMessage) {
            // Held by QPointer so a box closed while the message shows is not touched.
            QPointer<QLineEdit> editor = editor_;
            showError(e.userText());
            if (editor) {
                editor->setFocus();
                editor->selectAll();
            }
        }
        return false;
    }
}

void DataGrid::giveUpNewRow()
{
    // Escape with no cell being changed, as in a second Escape after the
    // cell's: the row not yet stored is given up, the cursor on the line.
    const int column = currentIndex().isValid() ? currentIndex().column() : lastColumn_;
    if (isEditing())
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
    // Callers check that data_ is set and is on a new record before calling.
    data_->deleteCurrent(DataControl::AfterDelete::NoStepBack);
    const int line = model_->addLineRow();
    if (line >= 0)
        setCurrentIndex(model_->index(line, std::max(column, 0)));
}

// Enter commits the box and is then delivered to keyPress as code 13. A refused commit leaves the
// box open and delivers nothing.
bool DataGrid::editorEnter()
{
    if (!commitEdit())
        return false;
    deliverKey(13);
    return true;
}

bool DataGrid::tabOutOfRow(bool forward)
{
    if (!isEditing())
        return false;
    // Tab goes across the row, never off it: leaving the row would write it,
    // or drop it in a window that writes only through its own button, with
    // nobody asked. Past the row's end it goes on to the next control.
    const QHeaderView* header = horizontalHeader();
    const int step = forward ? 1 : -1;
    // Any visible column further along in display order means Tab stays in the row: false lets the
    // base filter move to it. Example: columns shown 0 to 3, editing 3, Tab finds none.
    for (int v = header->visualIndex(editorIndex_.column()) + step; v >= 0 && v < header->count(); v += step)
        if (!isColumnHidden(header->logicalIndex(v)))
            return false;
    // Returns true even if the commit is refused, leaving the box open with its message.
    if (commitEdit())
        focusNextPrevChild(forward);
    return true;
}

bool DataGrid::deliverKey(int keyAscii)
{
    // The code goes out in a local so keyPress handlers can change it; 0 afterwards means the key
    // is cancelled, and callers drop it.
    int key = keyAscii;
    Q_EMIT keyPress(key);
    return key != 0;
}

void DataGrid::showError(const QString& text)
{
    InfoMessage(text, window());
}

bool DataGrid::cellEditable(const QModelIndex& index) const
{
    if (readOnly_ || !index.isValid() || index.column() >= model_->columns.size())
        return false;
    const auto& c = model_->columns[index.column()];
    if (c.readOnly)
        return false;
    if (index.row() < model_->dataRows())
        return true;
    // The new-row line takes typing in text cells only, so a check box can't start a record.
    return index.row() == model_->addLineRow() && c.format != Format::YesNo;
}

bool DataGrid::isCurrentDataRow(int row) const
{
    // False whenever there is no control or it has no current record.
    return data_ && data_->hasCurrent() && row == data_->absolutePosition();
}

bool DataGrid::writeCell(int row, int column, const QVariant& value)
{
    if (!data_ || column < 0 || column >= model_->columns.size())
        return false;
    const auto& c = model_->columns[column];
    if (!cellEditable(model_->index(row, column)))
        return false;
    try {
        if (row == model_->addLineRow()) {
            // Nothing typed on the new-row line starts no row.
            if (fieldText(value, c.format).isEmpty() || (c.format == Format::YesNo && value.toInt() == 0))
                return true;
            if (!data_->addNew())
                return false;
        } else if (!isCurrentDataRow(row)) {
            return false;
        } else if (sameFieldValue(data_->field(c.field), value, c.format)) {
            return true;
        }
        data_->setField(c.field, value);
        return true;
    } catch (const db::DbError& e) {
        showError(e.userText());
        return false;
    }
}

QModelIndex DataGrid::leaveFor(const QModelIndex& index)
{
    const int row = index.row();
    const int column = index.column();
    // A cell being edited goes into the row first (or starts the new row).
    if (isEditing() && !commitEdit())
        return {};
    if (!data_)
        return model_->index(row, column);
    bool moved = true;
    {
        // While the control moves, its reposition signal reaches followControl, which must not
        // move the cursor mid-step.
        QScopedValueRollback<bool> guard(moving_, true);
        try {
            if (row < model_->dataRows()) {
                if (!isCurrentDataRow(row))
                    moved = data_->moveTo(row);
            } else if (data_->hasCurrent()) {
                // Going to the new-row line takes the control past its last record.
                moved = data_->movePastLast();
            }
        } catch (const db::DbError& e) {
            moved = false;
            showError(e.userText());
        }
    }
    if (!moved) {
        // Puts the cursor back on the record the control still holds.
        followControl();
        return {};
    }
    // Leaving a new row unstored drops it: the new-row line moves up.
    const int at = data_->hasCurrent() ? data_->absolutePosition() : model_->addLineRow();
    return model_->index(at, column);
}

// Puts the cursor on the control's current record, or on the new-row line when there is none,
// keeping the column. With neither, the cursor is cleared.
void DataGrid::followControl()
{
    if (moving_)
        return;
    QModelIndex want;
    const int column = currentColumn() >= 0 ? currentColumn() : lastColumn_;
    if (data_ && column < model_->columns.size()) {
        if (data_->hasCurrent())
            want = model_->index(data_->absolutePosition(), column);
        else if (model_->showsAddLine())
            want = model_->index(model_->addLineRow(), column);
    }
    if (want == currentIndex())
        return;
    // moving_ makes DataGridSelection pass the move through without calling leaveFor; NoUpdate
    // since nothing is ever selected.
    QScopedValueRollback<bool> guard(moving_, true);
    selectionModel()->setCurrentIndex(want, QItemSelectionModel::NoUpdate);
    if (want.isValid())
        scrollTo(want);
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A box opens only on the cursor's row, so what is typed always goes to the current record or
    // the new-row line.
    if (index.isValid() && index.row() != currentIndex().row())
        return false;
    return QTableView::edit(index, trigger, event);
}

void DataGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The grid's Enter belongs to the window's key handler, never to its
        // default button.
        e->accept();
        deliverKey(13);
        return;
    }
    // A read-only grid leaves Escape to the view and the window.
    if (e->key() == Qt::Key_Escape && !readOnly_) {
        // Escape in a grid one types into belongs to the grid: it never
        // closes the window (with the rows typed in it).
        e->accept();
        if (isEditing())
            cancelEdit();
        else if (data_ && data_->isNewRow())
            giveUpNewRow();
        return;
    }
    const QString text = e->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !deliverKey(text.at(0).unicode())) {
        e->accept();
        return;
    }
    // The key may open a box and be passed on to it; marking it lets the delegate's filter skip
    // delivering it to keyPress a second time.
    QScopedValueRollback<QEvent*> forwarded(forwardedKey_, e);
    QTableView::keyPressEvent(e);
}

void DataGrid::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex at = indexAt(e->position().toPoint());
    // Recorded before the base handler moves the cursor to the pressed cell.
    pressOnCurrent_ = at.isValid() && at == currentIndex();
    QTableView::mousePressEvent(e);
}

void DataGrid::mouseReleaseEvent(QMouseEvent* e)
{
    const QModelIndex at = indexAt(e->position().toPoint());
    QTableView::mouseReleaseEvent(e);
    // A click on the cell that was already current opens it for typing.
    if (pressOnCurrent_ && at.isValid() && at == currentIndex() && !isEditing()
        && (model_->flags(at) & Qt::ItemIsEditable))
        edit(at);
    pressOnCurrent_ = false;
    // Sent after every release, whether or not a box opened.
    Q_EMIT gridClicked();
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Kept so followControl and giveUpNewRow can restore the column after the cursor has been
    // cleared.
    if (current.isValid())
        lastColumn_ = current.column();
    // The current row's shading follows the cursor.
    if (previous.isValid() && previous.row() != current.row())
        viewport()->update();
    else if (current.isValid())
        viewport()->update(visualRect(current).united(visualRect(previous)));
    if (current.row() != previous.row() || current.column() != previous.column())
        Q_EMIT currentCellChanged(current.row(), current.column());
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Taken and cleared at once, so a refusal keeps the box through one close only.
    const bool keep = std::exchange(keepEditor_, false);
    if (editor == editorObject_) {
        // A commit of the view's own whose text was refused: the cell stays
        // open for correction, as after Enter or Tab.
        if (keep && hint != QAbstractItemDelegate::RevertModelCache && editorIndex_.row() == currentIndex().row()) {
            editor_->setFocus();
            editor_->selectAll();
            return;
        }
        // Cleared before the base class closes and destroys the box, so nothing reads it
        // afterwards.
        editor_ = nullptr;
        editorObject_ = nullptr;
        editorIndex_ = QPersistentModelIndex();
    }
    QTableView::closeEditor(editor, hint);
}

void DataGrid::editorGoing(QLineEdit* editor)
{
    // A box other than the one on record is ignored.
    if (editorObject_ != editor)
        return;
    editor_ = nullptr;
    editorObject_ = nullptr;
    editorIndex_ = QPersistentModelIndex();
}

void DataGrid::refuseTyped(const QModelIndex& index, const QString& message)
{
    // Text that reached the model without the grid's own check (the view
    // commits a cell on its own): said here, and the cell kept.
    keepEditor_ = isEditing() && index == QModelIndex(editorIndex_);
    QPointer<QLineEdit> editor = editor_;
    showError(message);
    if (keepEditor_ && editor) {
        editor->setFocus();
        editor->selectAll();
    }
}

} // namespace tav
