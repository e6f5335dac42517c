/*
 * Lets report objects tell their owning report when their bounds, font, memo lines or picture
 * change, and lets a shown report rebuild its preview page from its components. ShowReport makes
 * the preview window once, a scroll area around a fixed A4-sized white page, and builds the page
 * each time it is called. After that, ObjectChanged queues one BuildPage on the event loop, so a
 * burst of property changes costs a single rebuild. BuildPage replaces the page's child widgets
 * with one label per memo or picture view, placed at its bounds. Changes made before the first
 * ShowReport are ignored.
 */
#include "platform/packs/frxClass.h"
#include "platform/vcl/DisplayedTexts.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace vcl;

namespace packs {

TfrxView::TfrxView(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

TfrxView::~TfrxView() {
    // The rebuild is queued, so it runs after this destruction has finished.
    Changed(); // no longer on the page
}

void TfrxView::SetBounds(int left, int top, int width, int height) {
    bounds_ = QRect(left, top, width, height);
    Changed();
}

TfrxReport* TfrxView::Report() const {
    // Only an owner that is a TfrxReport counts; under any other owner, changes go nowhere.
    return dynamic_cast<TfrxReport*>(Owner());
}

void TfrxView::Changed() {
    if (TfrxReport* report = Report()) report->ObjectChanged();
}

TfrxMemoView::TfrxMemoView(TComponent* owner) : TfrxView(owner) {
    // Any change to the font or the memo lines marks the object as changed.
    font_.OnChange = [this] { Changed(); };
    memo_.OnChange = [this] { Changed(); };
}

TfrxPictureView::TfrxPictureView(TComponent* owner) : TfrxView(owner) {
    picture_.OnChange = [this] { Changed(); };
}

TfrxReport::TfrxReport(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {}

TfrxReport::~TfrxReport() = default;

void TfrxReport::ShowReport() {
    if (!preview_) {
        // Only the first call builds the window; later calls reuse it.
        preview_ = std::make_unique<QWidget>();
        preview_->setWindowTitle(QStringLiteral("Preview"));
        auto* layout = new QVBoxLayout(preview_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setBackgroundRole(QPalette::Dark);
        scroll->setAlignment(Qt::AlignHCenter);
        layout->addWidget(scroll);
        page_ = new QWidget;
        page_->setFixedSize(794, 1123); // A4 at 96 dots per inch
        page_->setAutoFillBackground(true);
        // Its own roles, not the dark surround's that it would inherit.
        page_->setBackgroundRole(QPalette::Window);
        page_->setForegroundRole(QPalette::WindowText);
        // The page is white with black text whatever the application palette is.
        QPalette paper = page_->palette();
        paper.setColor(QPalette::Window, Qt::white);
        paper.setColor(QPalette::WindowText, Qt::black);
        page_->setPalette(paper);
        // The scroll area takes ownership of the page, so page_ lives and dies with preview_.
        scroll->setWidget(page_);
        preview_->resize(840, 700);
    }
    // Building here also shows changes that were made before the window first existed.
    BuildPage();
    preview_->show();
    // raise brings a window that is already open back to the front.
    preview_->raise();
}

// Objects change one property at a time; the page is built again once they are done.
void TfrxReport::ObjectChanged() {
    // With no preview there is nothing to rebuild, and while a rebuild is pending it will already
    // see this change. For example, SetBounds followed by three font changes leads to one
    // BuildPage.
    if (!preview_ || rebuildPending_) return;
    rebuildPending_ = true;
    QMetaObject::invokeMethod(this, &TfrxReport::BuildPage, Qt::QueuedConnection);
}

void TfrxReport::BuildPage() {
    // Cleared first, so that a change made during the build queues another rebuild.
    rebuildPending_ = false;
    if (!page_) return;
    // Only direct children are removed, which are the labels from the previous build.
    qDeleteAll(page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    for (int k = 0; k < ComponentCount(); ++k) {
        auto* label = new QLabel(page_);
        if (auto* memo = dynamic_cast<TfrxMemoView*>(Components(k))) {
            QString text = memo->Memo()->Text();
            text.chop(1); // the break after the last line
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setText(text);
            QFont font = label->font();
            font.setFamily(memo->Font()->Name());
            // A size of zero or less keeps the label's default point size.
            if (memo->Font()->Size() > 0) font.setPointSize(memo->Font()->Size());
            label->setFont(font);
            label->setGeometry(memo->Bounds());
        } else if (auto* picture = dynamic_cast<TfrxPictureView*>(Components(k))) {
            label->setScaledContents(true);
            label->setPixmap(QPixmap::fromImage(picture->Picture()->Image()));
            label->setGeometry(picture->Bounds());
        } else {
            // Components that are neither memos nor pictures get no label.
            delete label;
            continue;
        }
        label->setObjectName(Components(k)->Name());
        // The page is usually already visible, and children added to a visible widget stay hidden
        // until they are shown.
        label->show();
    }
}

void TfrxMemoView::DescribeTexts(QList<DisplayedText>& texts) const {
    // The trimmed memo text comes before the base description.
    DescribeUnmeasured(QStringLiteral("memo"), Memo()->Text().trimmed(), texts);
    TComponent::DescribeTexts(texts);
}

} // namespace packs
