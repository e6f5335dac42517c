/*
 * Ties a QTableView to a TDataSetModel so that the view's selected row and the data set's current
 * record follow each other. The model's CurrentRowChanged drives SelectCurrent, and a user's
 * change of current row goes to the model's SetCurrentRow. The selecting_ flag keeps
 * SelectCurrent's own selection changes from being sent back as moves. Columns are resized on
 * every model reset and on a font change.
 */
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/DisplayedTexts.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

#include <algorithm>

namespace vcl {

TDBGrid::TDBGrid(TComponent* owner)
    : QTableView(nullptr), TControl(this, owner), model_(new TDataSetModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    connect(model_, &TDataSetModel::CurrentRowChanged, this, &TDBGrid::SelectCurrent);
    connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::SizeColumns);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The flag means the change came from SelectCurrent; an invalid index comes from a
                // cleared selection.
                if (selecting_ || !current.isValid()) return;
                try {
                    model_->SetCurrentRow(current.row());
                } catch (const EComponentError&) {
                    SelectCurrent(model_->CurrentRow()); // the record could not be left
                }
            });
}

void TDBGrid::SelectCurrent(int row) {
    QScopedValueRollback selecting(selecting_, true);
    if (row < 0) {
        selectionModel()->clear();
        return;
    }
    // Keeps the user's column; when there is no current index it is -1, so column 0 is used.
    const int column = std::max(currentIndex().column(), 0);
    const QModelIndex index = model_->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TDBGrid::SizeColumns() {
    const int charWidth = fontMetrics().averageCharWidth();
    for (int column = 0; column < model_->columnCount(); ++column) {
        const TField* field = model_->ColumnField(column);
        // For example, a DisplayWidth of 10 with an average character width of 7 gives 10 * 7 + 8
        // = 78 pixels.
        int width = field->DisplayWidth() * charWidth + 8;
        // The header's own measure of the title: its font, margins and style.
        if (!field->DisplayWidthSet()) width = std::max(width, horizontalHeader()->sectionSizeHint(column));
        setColumnWidth(column, width);
    }
}

void TDBGrid::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeColumns(horizontalHeader(), texts);
}

} // namespace vcl
