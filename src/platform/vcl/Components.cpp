/*
 * Holds the base types that controls are built on. TStrings sends each public call through an
 * index check into virtual Get, Put, InsertItem and DeleteItem hooks that a subclass provides.
 * TFont raises OnChange only on real changes. TComponent deletes the components created with it as
 * owner. TControl mirrors the Qt parent chain in its own controls list, passes fonts down and lays
 * out aligned children. The property helpers reach published Qt properties by name and throw
 * EComponentError for missing or mistyped ones.
 */
#include "platform/vcl/Components.h"
#include "platform/vcl/ShownText.h"

#include <QFont>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QWidget>

#include <algorithm>

namespace vcl {

namespace {

// Erases the first match only, and does nothing when the item is absent.
template <class T> void Remove(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

} // namespace

void TStrings::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count) throw ListIndexError(index);
}

QString TStrings::Strings(int index) const {
    CheckIndex(index, Count());
    return Get(index);
}

void TStrings::SetStrings(int index, const QString& text) {
    CheckIndex(index, Count());
    Put(index, text);
}

QObject* TStrings::Objects(int index) const {
    CheckIndex(index, Count());
    return GetObject(index);
}

void TStrings::SetObjects(int index, QObject* object) {
    CheckIndex(index, Count());
    PutObject(index, object);
}

void TStrings::Delete(int index) {
    CheckIndex(index, Count());
    DeleteItem(index);
}

// No index check is needed, since Count is always a valid place to insert.
int TStrings::AddObject(const QString& text, QObject* object) {
    const int index = Count();
    InsertItem(index, text, object);
    return index;
}

void TStrings::InsertObject(int index, const QString& text, QObject* object) {
    CheckIndex(index, Count() + 1); // inserting at the end is allowed
    InsertItem(index, text, object);
}

void TStrings::Assign(const TStrings& source) {
    // Self-assignment would clear the source before copying from it.
    if (&source == this) return;
    Clear();
    const int n = source.Count();
    // Reads with the source's unchecked Get and GetObject, so the attached objects are copied
    // along with the texts.
    for (int i = 0; i < n; ++i)
        InsertItem(i, source.Get(i), source.GetObject(i));
}

QString TStrings::Text() const {
    QString text;
    const int n = Count();
    // Every line ends with a newline, the last one too: entries "a" and "b" give "a\nb\n".
    for (int i = 0; i < n; ++i)
        text += Get(i) + QLatin1Char('\n');
    return text;
}

void TStrings::SetText(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    Clear();
    // An empty text leaves an empty list rather than a single empty line.
    if (text.isEmpty()) return;
    // Mixed line breaks all count: "a\r\nb\rc\n" splits into "a", "b", "c" and an empty last part,
    // which the next line drops.
    QStringList lines = text.split(lineBreak);
    if (lines.last().isEmpty()) lines.removeLast(); // a closing break makes no empty last line
    for (const QString& line : lines)
        Add(line);
}

void TStringList::InsertItem(int index, const QString& text, QObject* object) {
    items_.insert(items_.begin() + index, Item{text, object});
}

void TStringList::DeleteItem(int index) {
    items_.erase(items_.begin() + index);
}

void TFont::SetCharset(std::uint8_t charset) {
    // Each setter returns early on an unchanged value, so OnChange, and with it TControl's font
    // cascade, runs only on real changes.
    if (charset_ == charset) return;
    charset_ = charset;
    Changed();
}

void TFont::SetName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    Changed();
}

void TFont::SetSize(int size) {
    if (size_ == size) return;
    size_ = size;
    Changed();
}

void TFont::Assign(const TFont& source) {
    // All three fields are compared, so copying a parent font equal to this one raises no change.
    if (charset_ == source.charset_ && name_ == source.name_ && size_ == source.size_) return;
    charset_ = source.charset_;
    name_ = source.name_;
    size_ = source.size_;
    Changed();
}

void TFont::Changed() {
    if (OnChange) OnChange();
}

TComponent::TComponent(QObject* self, TComponent* owner) : self_(self), owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Last created first; each is told first that it no longer has an owner to leave.
    while (!components_.empty()) {
        TComponent* component = components_.back();
        components_.pop_back();
        component->owner_ = nullptr;
        delete component;
    }
    // A component deleted directly, not by its owner, takes itself out of the owner's list, so the
    // owner never deletes it a second time.
    if (owner_) Remove(owner_->components_, this);
}

QString TComponent::ClassName() const {
    // The class's own name: the namespace a class of ours sits in is no part of it.
    const QLatin1String qualified(self_->metaObject()->className());
    const qsizetype scope = qualified.lastIndexOf(QLatin1String("::"));
    // For example, "vcl::TButton" gives "TButton", and a name without "::" is returned whole.
    return scope < 0 ? QString(qualified) : QString(qualified.mid(scope + 2));
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) throw ListIndexError(index);
    return components_[static_cast<std::size_t>(index)];
}

TControl::TControl(QWidget* self, TComponent* owner)
    : TControl(self, owner, dynamic_cast<TControl*>(owner)) {}

TControl::TControl(QWidget* self, TComponent* owner, TControl* parent)
    : TComponent(self, owner), widget_(self) {
    // Font changes on this control go through FontChanged, which applies them to the widget and
    // passes them down to the children.
    font_.OnChange = [this] { FontChanged(); };
    SetParent(parent);
    // The widget shows the font from the start, whether the parent's or the default one.
    ApplyFont();
}

TControl::~TControl() {
    // The widgets on this one are destroyed by Qt after this part of the object is gone.
    for (TControl* control : controls_)
        control->parent_ = nullptr;
    if (parent_) Remove(parent_->controls_, this);
}

void TControl::SetParent(TControl* parent) {
    if (parent == parent_) return;
    if (parent_) Remove(parent_->controls_, this);
    parent_ = parent;
    // Read before setParent, which hides a widget when its parent changes; the attribute tells a
    // hide made by a call apart from a widget never yet shown.
    const bool hidden = widget_->isHidden() && widget_->testAttribute(Qt::WA_WState_ExplicitShowHide);
    widget_->setParent(parent_ ? parent_->widget_ : nullptr);
    // Without a parent the widget becomes top-level, and it is neither shown nor aligned.
    if (!parent_) return;
    parent_->controls_.push_back(this);
    // A control shows with its parent unless it was hidden on purpose.
    if (!hidden) widget_->show();
    FollowParentFont();
    // Only an aligned control makes the new parent lay out its children again.
    if (align_ != alNone) parent_->AlignControls();
}

TControl* TControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount()) throw ListIndexError(index);
    return controls_[static_cast<std::size_t>(index)];
}

void TControl::SetParentFont(bool parentFont) {
    parentFont_ = parentFont;
    FollowParentFont();
}

void TControl::FollowParentFont() {
    if (!parentFont_ || !parent_) return;
    // The flag, restored when the scope ends, tells FontChanged that this change came from the
    // parent and must not turn ParentFont off.
    QScopedValueRollback following(followingParent_, true);
    font_.Assign(parent_->font_);
}

void TControl::FontChanged() {
    // A font set directly on the control makes it stop following its parent.
    if (!followingParent_) parentFont_ = false;
    ApplyFont();
    // Each child that follows its parent copies the new font, and that child's own FontChanged
    // carries it further down.
    for (TControl* control : controls_)
        control->FollowParentFont();
}

void TControl::ApplyFont() {
    QFont font = widget_->font();
    font.setFamily(font_.Name());
    // A size of 0 or less keeps the widget's current point size, while the family is always set.
    if (font_.Size() > 0) font.setPointSize(font_.Size());
    widget_->setFont(font);
    FontApplied();
}

QString TControl::Hint() const {
    return hint_;
}
void TControl::SetHint(const QString& hint) {
    hint_ = hint;
    widget_->setToolTip(TooltipOfHint(hint));
}

void TControl::SetAlign(TAlign align) {
    if (align_ == align) return;
    align_ = align;
    if (parent_) parent_->AlignControls();
}

int TControl::Left() const {
    return widget_->x();
}
int TControl::Top() const {
    return widget_->y();
}
int TControl::Width() const {
    return widget_->width();
}
int TControl::Height() const {
    return widget_->height();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    widget_->setGeometry(left, top, width, height);
    // Changing the bounds of an aligned control lays out its siblings again; for example, a taller
    // alTop control pushes down the controls below it.
    if (align_ != alNone && parent_) parent_->AlignControls();
}

QRect TControl::AlignControls() {
    QRect rest = widget_->contentsRect();
    // Each pass places one alignment kind, in the order top, bottom, left, right, client. For
    // example, with a 200x100 content area, an alTop bar 20 high and an alLeft bar 30 wide: the
    // top bar gets (0,0,200,20), the left bar gets (0,20,30,80), and an alClient control gets
    // (30,20,170,80).
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* control : controls_) {
            // Hidden controls take up no space.
            if (control->align_ != align || control->widget_->isHidden()) continue;
            QWidget* w = control->widget_;
            switch (align) {
            case alTop:
                w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
                rest.setTop(rest.top() + w->height());
                break;
            case alBottom:
                w->setGeometry(rest.left(), rest.top() + rest.height() - w->height(), rest.width(),
                               w->height());
                rest.setHeight(rest.height() - w->height());
                break;
            case alLeft:
                w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
                rest.setLeft(rest.left() + w->width());
                break;
            case alRight:
                w->setGeometry(rest.left() + rest.width() - w->width(), rest.top(), w->width(),
                               rest.height());
                rest.setWidth(rest.width() - w->width());
                break;
            case alClient:
                // alClient does not shrink the remaining space, so several client controls all get
                // the same rectangle.
                w->setGeometry(rest);
                break;
            case alNone:
                break;
            }
            // Clamped so that oversized edge controls leave an empty, never negative, remainder
            // for the controls after them.
            if (rest.width() < 0) rest.setWidth(0);
            if (rest.height() < 0) rest.setHeight(0);
        }
    }
    return rest;
}

bool TControl::DialogKey(int key) {
    for (TControl* control : controls_) {
        // The key is offered to each child depth-first, in the order the children were added; the
        // first one that handles it stops the search.
        if (control->DialogKey(key)) return true;
    }
    return false;
}

namespace {

QMetaProperty PublishedProperty(const TComponent* instance, const QString& propName) {
    const QMetaObject* meta = instance->Object()->metaObject();
    // The name is looked up by its UTF-8 bytes in the object's meta object, which includes
    // inherited properties.
    const int index = meta->indexOfProperty(propName.toUtf8().constData());
    if (index < 0) throw EComponentError(QStringLiteral("Property %1 does not exist").arg(propName));
    return meta->property(index);
}

EComponentError KindError(const TComponent* instance, const QString& propName, const char* kind) {
    return EComponentError(QStringLiteral("Property %1 of %2 is not a writable %3")
                               .arg(propName, instance->ClassName(), QLatin1String(kind)));
}

} // namespace

bool IsPublishedProp(const TComponent* instance, const QString& propName) {
    return instance->Object()->metaObject()->indexOfProperty(propName.toUtf8().constData()) >= 0;
}

void SetStrProp(TComponent* instance, const QString& propName, const QString& value) {
    const QMetaProperty property = PublishedProperty(instance, propName);
    // Only a writable property of type QString is accepted; a bool property such as Enabled throws
    // the kind error.
    if (property.metaType() != QMetaType::fromType<QString>() || !property.isWritable())
        throw KindError(instance, propName, "text");
    if (!property.write(instance->Object(), value))
        throw EComponentError(QStringLiteral("Property %1 refused the value").arg(propName));
}

TStrings* GetStringsProp(const TComponent* instance, const QString& propName) {
    const QMetaProperty property = PublishedProperty(instance, propName);
    // Only a property typed as a QObject pointer is read; any other type, a null pointer or a
    // pointer to a non-TStrings object throws.
    const bool pointer = property.metaType().flags().testFlag(QMetaType::PointerToQObject);
    auto* strings =
        pointer ? qobject_cast<TStrings*>(property.read(instance->Object()).value<QObject*>()) : nullptr;
    if (!strings) throw EComponentError(QStringLiteral("Property %1 holds no string list").arg(propName));
    return strings;
}

void SetStringsProp(TComponent* instance, const QString& propName, TStrings* value) {
    const QMetaProperty property = PublishedProperty(instance, propName);
    const QMetaObject* listClass = property.metaType().metaObject();
    // The check is made on the declared list class, so a property typed as a subclass of TStrings
    // passes here.
    if (!property.isWritable() || !listClass || !listClass->inherits(&TStrings::staticMetaObject))
        throw KindError(instance, propName, "string list");
    // Qt converts the pointer to the property's own list class, or refuses a list of another.
    if (!property.write(instance->Object(), QVariant::fromValue(value)))
        throw EComponentError(QStringLiteral("Property %1 refused the value").arg(propName));
}

EComponentError ListIndexError(int index) {
    return EComponentError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace vcl
