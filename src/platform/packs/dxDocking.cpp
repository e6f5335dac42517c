/*
 * A framed panel with a highlighted title label across its top. PlaceTitle sizes the label to the
 * panel's width inside the frame and sets a top contents margin equal to the label's height, then
 * realigns the controls. It runs at construction, on each resize and whenever a font is applied,
 * since the font changes the label's height. The panel joins a docking manager through SetManager
 * and leaves when destroyed.
 */
#include "platform/packs/dxDocking.h"

#include <QLabel>

using namespace vcl;

namespace packs {

TdxDockingManager::TdxDockingManager(TComponent* owner) : TdxManager(owner) {}

TdxDockPanel::TdxDockPanel(TComponent* owner)
    : QFrame(nullptr), TControl(this, owner), title_(new QLabel(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAutoFillBackground(true);
    title_->setBackgroundRole(QPalette::Highlight);
    title_->setForegroundRole(QPalette::HighlightedText);
    title_->setContentsMargins(4, 2, 4, 2);
    PlaceTitle();
}

TdxDockPanel::~TdxDockPanel() {
    // The QPointer reads as null if the manager was destroyed first.
    if (manager_) manager_->RemoveClient(this);
}

QString TdxDockPanel::Caption() const {
    return title_->text();
}

void TdxDockPanel::SetCaption(const QString& caption) {
    title_->setText(caption);
}

void TdxDockPanel::SetManager(TdxDockingManager* manager) {
    // The same manager is left alone rather than removed and re-added.
    if (manager == manager_) return;
    if (manager_) manager_->RemoveClient(this);
    manager_ = manager;
    if (manager_) manager_->AddClient(this);
}

void TdxDockPanel::FontApplied() {
    PlaceTitle();
}

void TdxDockPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceTitle();
}

// The title bar takes the top of the panel; the margin it leaves keeps aligned controls below it.
void TdxDockPanel::PlaceTitle() {
    const int frame = frameWidth();
    const int height = title_->sizeHint().height();
    // With a frame 2 wide and a panel 200 wide, the label sits at (2, 2) and is 196 wide.
    title_->setGeometry(frame, frame, width() - 2 * frame, height);
    setContentsMargins(0, height, 0, 0);
    // Runs after the margin changes, so aligned controls start below the title.
    AlignControls();
}

} // namespace packs
