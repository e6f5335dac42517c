#pragma once

#include "platform/vcl/Components.h"
#include "platform/vcl/DB.h"

#include <QTableView>

namespace vcl {

// A table of a data source's data set. The selected row is the current record: selecting a row
// moves the record, and moving the record selects its row. Columns are as wide as their fields'
// DisplayWidth in characters of the grid's font; a column whose field has no width set is at least
// as wide as its title in the title font, so that a translated title is not cut.
class TDBGrid : public QTableView, public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
public:
    explicit TDBGrid(TComponent* owner);
    void DescribeTexts(QList<DisplayedText>& texts) const override;

    TDataSource* DataSource() const { return model_->DataSource(); }
    void SetDataSource(TDataSource* source) { model_->SetDataSource(source); }
    TDataSetModel* Model() const { return model_; }

protected:
    void SizeColumns();
    void FontApplied() override { SizeColumns(); }

private:
    void SelectCurrent(int row);

    TDataSetModel* model_;
    bool selecting_ = false;
};

} // namespace vcl
