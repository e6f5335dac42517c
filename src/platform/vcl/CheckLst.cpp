/*
 * Reads and writes the check state of each entry in a list box whose entries carry check boxes.
 * Entry first rejects any index outside 0 to count minus 1.
 */
#include "platform/vcl/CheckLst.h"

namespace vcl {

TCheckListBox::TCheckListBox(TComponent* owner) : TListBox(owner, true) {}

QListWidgetItem* TCheckListBox::Entry(int index) const {
    if (index < 0 || index >= count())
        throw ListIndexError(index);
    return item(index);
}

bool TCheckListBox::Checked(int index) const {
    return Entry(index)->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked) {
    Entry(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace vcl
