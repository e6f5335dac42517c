// What ties controls to a data set: the data source and a field's data link.
#include "platform/vcl/DB.h"

namespace vcl {

TDataSource::TDataSource(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    // Setting the same data set again is a no-op and emits nothing.
    if (dataSet == dataSet_) return;
    // The old set's signals must stop reaching this source before another set is attached.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        connections_ = {
            connect(dataSet, &TDataSet::DataChanged, this, &TDataSource::DataChanged),
            connect(dataSet, &TDataSet::RecordChanged, this, &TDataSource::RecordChanged),
            connect(dataSet, &TDataSet::CurrentChanged, this, &TDataSource::CurrentChanged),
            connect(dataSet, &TDataSet::StateChanged, this, &TDataSource::StateChanged),
            connect(dataSet, &QObject::destroyed, this,
                    [this] {
                        // The set is gone: its connections are dropped, and the linked controls
                        // are told to read again, now finding no set.
                        connections_.clear();
                        emit DataChanged();
                        emit StateChanged();
                    }),
        };
    }
    // Emitted for a null set too, so that linked controls empty themselves.
    emit DataChanged();
    emit StateChanged();
}

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent) {}

void TFieldDataLink::SetDataSource(TDataSource* source) {
    if (source == source_) return;
    // Drops the old source's signals so that only the new source drives Changed.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source) {
        connections_ = {
            connect(source, &TDataSource::DataChanged, this, &TFieldDataLink::Changed),
            connect(source, &TDataSource::RecordChanged, this, &TFieldDataLink::Changed),
            connect(source, &TDataSource::CurrentChanged, this, &TFieldDataLink::Changed),
            connect(source, &TDataSource::StateChanged, this, &TFieldDataLink::Changed),
            connect(source, &QObject::destroyed, this, &TFieldDataLink::Changed),
        };
    }
    // The control shows the new source's field at once, without waiting for a signal.
    Changed();
}

void TFieldDataLink::SetFieldName(const QString& fieldName) {
    fieldName_ = fieldName;
    Changed();
}

TField* TFieldDataLink::Field() const {
    TDataSet* dataSet = DataSet();
    // Looked up on each call and never cached, so a renamed field or a new data set takes effect
    // at once; the lookup is case-insensitive and gives null when there is no set or no such
    // field.
    return dataSet ? dataSet->FindField(fieldName_) : nullptr;
}

bool TFieldDataLink::Write(const QVariant& value) {
    TField* field = Field();
    // Returns false without writing; callers use that to show the field's value again.
    if (!field || !Active()) return false;
    // The value is converted before Edit, so a value the field rejects throws while the set is
    // still in browse mode.
    const QVariant converted = field->Convert(value);
    // Only browse mode is switched; a set already editing or inserting stays as it is.
    if (DataSet()->State() == dsBrowse) DataSet()->Edit();
    field->SetValue(converted);
    return true;
}

void TFieldDataLink::Changed() {
    if (OnDataChange) OnDataChange();
}

} // namespace vcl
