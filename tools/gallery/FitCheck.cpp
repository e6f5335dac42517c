#include "gallery/FitCheck.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStackedWidget>

#include <algorithm>

using namespace vcl;

namespace gallery {

namespace {

// Hidden by itself or by a parent, except a page that its page control keeps behind another: the
// translator brings that to the front.
bool Shown(const QWidget* widget, const QWidget* top) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
        if (w == top) break;
    }
    return true;
}

// The width a text takes as it is drawn: its widest line, or with wrapping its widest word, the
// accelerator marks left out where they take no room.
int Needed(const DisplayedText& shown, const QWidget* drawer) {
    const QFontMetrics metrics(shown.Font, drawer);
    const QString text =
        shown.Ampersands == DisplayedText::Ampersand::Accelerator ? StripHotkey(shown.Text) : shown.Text;
    int widest = 0;
    if (shown.WrapsAtWords) {
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    } else {
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

class Checker {
public:
    Checker(TForm& form, const QString& language) : form_(form), language_(language) {}

    // Each component whose widget is shown and has room, as it describes its texts.
    void Visit(TComponent* c) {
        if (auto* w = qobject_cast<QWidget*>(c->Object()); w && Shown(w, &form_) && w->width() > 0) {
            QList<DisplayedText> texts;
            c->DescribeTexts(texts);
            for (const DisplayedText& text : texts) {
                if (text.Room == DisplayedText::NoRoom || text.Text.isEmpty()) continue;
                if (const int needed = Needed(text, w); needed > text.Room)
                    Findings.push_back({form_.Name(), c->Name(), c->ClassName(), text.Place, language_, text.Text,
                                        needed, text.Room});
            }
        }
        for (int i = 0; i < c->ComponentCount(); ++i)
            Visit(c->Components(i));
    }

    std::vector<FitFinding> Findings;

private:
    TForm& form_;
    QString language_;
};

} // namespace

std::vector<FitFinding> CheckFit(TForm& form, const QString& language) {
    if (!form.isVisible()) form.show();
    // A page that was never in front has not had its size yet: each is brought forward once.
    for (QStackedWidget* stack : form.findChildren<QStackedWidget*>()) {
        const int current = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i)
            stack->setCurrentIndex(i);
        stack->setCurrentIndex(current);
    }
    QCoreApplication::processEvents();
    Checker checker(form, language);
    checker.Visit(&form);
    for (int i = 0; i < form.MDIChildCount(); ++i)
        if (form.MDIChildren(i)->Owner() != &form) checker.Visit(form.MDIChildren(i));
    return std::move(checker.Findings);
}

QString FitFindingLine(const FitFinding& f) {
    QString text = f.Text;
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QStringLiteral("%1 %2: %3 %4 %5: needs %6 px, has %7: %8")
        .arg(f.Form, f.Language, f.ClassName, f.Component, f.Place)
        .arg(f.Needed)
        .arg(f.Available)
        .arg(text);
}

} // namespace gallery
