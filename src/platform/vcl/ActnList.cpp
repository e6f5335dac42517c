/*
 * Keeps actions and action lists tied both ways. An action adds itself to its list's vector and
 * removes itself when it moves or dies, and a dying list clears each action's back pointer. A link
 * ties a control to an action: it reruns a show callback on each change signal of the action, and
 * Execute passes a click on to the action.
 */
#include "platform/vcl/ActnList.h"
#include "platform/vcl/DisplayedTexts.h"
#include "platform/vcl/ShownText.h"

#include <algorithm>

namespace vcl {

TActionList::TActionList(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

TActionList::~TActionList() {
    // With its back pointer cleared, an action that outlives the list finds list_ already null in
    // SetActionList(nullptr) and returns before touching this freed vector.
    for (TAction* action : actions_)
        action->list_ = nullptr;
}

TAction* TActionList::Actions(int index) const {
    if (index < 0 || index >= ActionCount())
        throw ListIndexError(index);
    return actions_[static_cast<std::size_t>(index)];
}

TAction::TAction(TComponent* owner) : QAction(nullptr), TComponent(this, owner) {
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

TAction::~TAction() {
    SetActionList(nullptr);
}

void TAction::SetHint(const QString& hint) {
    setStatusTip(hint);
    setToolTip(TooltipOfHint(hint));
}

void TAction::SetActionList(TActionList* list) {
    if (list == list_) return;
    if (list_) {
        auto& actions = list_->actions_;
        // Remove-erase drops every occurrence of this action from the old list before it joins the
        // new one.
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    }
    list_ = list;
    if (list_) list_->actions_.push_back(this);
}

bool TAction::Execute() {
    if (!isEnabled() || !OnExecute) return false;
    OnExecute(this);
    return true;
}

void TActionLink::SetAction(TAction* action, QObject* context, std::function<void(const TAction&)> show) {
    // The old connection goes first, so a relinked control follows at most one action's changes.
    QObject::disconnect(changed_);
    action_ = action;
    if (!action) return;
    // The connection has context as its receiver, so it ends when context is destroyed, and show
    // is no longer called for a control that is gone.
    changed_ = QObject::connect(action, &QAction::changed, context, [action, show] { show(*action); });
    show(*action);
}

bool TActionLink::Execute() {
    if (!action_) return false;
    action_->Execute();
    return true;
}

void TAction::DescribeTexts(QList<DisplayedText>& texts) const {
    TComponent::DescribeTexts(texts);
    DescribeAction(this, texts);
}

} // namespace vcl
