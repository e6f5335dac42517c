// A data source's data set as a Qt table model, for the grids.
#include "platform/vcl/DB.h"

namespace vcl {

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSource(TDataSource* source) {
    // Setting the same source again returns early, without a model reset.
    if (source == source_) return;
    // Connections to the previous source are dropped first, so its signals no longer reach this
    // model.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source) {
        connections_ = {
            connect(source, &TDataSource::DataChanged, this, &TDataSetModel::Reset),
            connect(source, &TDataSource::RecordChanged, this,
                    [this](int recNo) {
                        // RecordChanged counts records from 1 and rows from 0, so record 3
                        // refreshes row 2 across every column. Out-of-range numbers, or a model
                        // with no columns, emit nothing.
                        if (columns_.empty() || recNo < 1 || recNo > rowCount()) return;
                        emit dataChanged(index(recNo - 1, 0),
                                         index(recNo - 1, static_cast<int>(columns_.size()) - 1));
                    }),
            connect(source, &TDataSource::CurrentChanged, this,
                    [this] { emit CurrentRowChanged(CurrentRow()); }),
            connect(source, &QObject::destroyed, this, &TDataSetModel::Reset),
        };
    }
    // Runs for a null source too, so the columns are always rebuilt for whatever source is now
    // set.
    Reset();
}

void TDataSetModel::Reset() {
    beginResetModel();
    columns_.clear();
    // Only visible fields become columns, so a column number need not match a field index: with
    // fields A (hidden), B and C, column 0 is B.
    if (TDataSet* dataSet = DataSet()) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            if (dataSet->Fields(i)->Visible()) columns_.emplace_back(dataSet->Fields(i));
        }
    }
    endResetModel();
    // Views learn the current row again after the reset; it is -1 without an active data set.
    emit CurrentRowChanged(CurrentRow());
}

TField* TDataSetModel::ColumnField(int column) const {
    // An out-of-range column gives null, which data, headerData and setData take as nothing to
    // show or set.
    if (column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
    return columns_[static_cast<std::size_t>(column)];
}

int TDataSetModel::CurrentRow() const {
    TDataSet* dataSet = DataSet();
    // RecNo counts from 1, so record 1 is row 0; -1 when inactive.
    return dataSet && dataSet->Active() ? dataSet->RecNo() - 1 : -1;
}

void TDataSetModel::SetCurrentRow(int row) {
    // Rows out of range, or the row already current, leave the record number untouched.
    if (row < 0 || row >= rowCount() || row == CurrentRow()) return;
    DataSet()->SetRecNo(row + 1);
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
    TDataSet* dataSet = DataSet();
    return !parent.isValid() && dataSet && dataSet->Active() ? dataSet->RecordCount() : 0;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    TField* field = ColumnField(index.column());
    // A column whose field belongs to a data set other than the current one yields nothing.
    if (!field || index.row() < 0 || index.row() >= rowCount() || field->DataSet() != DataSet()) return {};
    switch (role) {
    case Qt::DisplayRole:
        // Display shows the field's formatted text of the value; Edit hands over the raw value.
        return field->Text(DataSet()->FieldValue(index.row() + 1, field));
    case Qt::EditRole:
        return DataSet()->FieldValue(index.row() + 1, field);
    case Qt::TextAlignmentRole:
        // The field's own alignment, always centred vertically.
        return QVariant::fromValue(field->Alignment() | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (TField* field = ColumnField(section)) return field->DisplayName();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Every valid cell is offered for editing.
    if (index.isValid()) flags |= Qt::ItemIsEditable;
    return flags;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TField* field = ColumnField(index.column());
    if (role != Qt::EditRole || !field || index.row() < 0 || index.row() >= rowCount()) return false;
    TDataSet* dataSet = DataSet();
    try {
        // Moves to the record, edits, sets and posts in that order. An EComponentError from any
        // step cancels the edit and returns false.
        dataSet->SetRecNo(index.row() + 1);
        dataSet->Edit();
        field->SetValue(value);
        dataSet->Post();
    } catch (const EComponentError&) {
        dataSet->Cancel();
        return false;
    }
    return true;
}

} // namespace vcl
