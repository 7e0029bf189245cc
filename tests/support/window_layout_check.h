// Whether a window's controls are whole and apart, as a person sees them: every visible control
// lies inside the window and inside each of its ancestors (nothing is cut off at an edge), is at
// least as large as it says it needs (a label's text, a button's caption, an edit's frame), and
// covers no other visible control. A control is what a person reads or uses: labels with text or
// a picture, buttons, edits, drop-down lists, spin boxes, sliders, progress bars, tab bars, and
// scroll areas (a list, a text pane) taken whole with their inner parts. Containers are looked
// into. Header-only; for test programs that link Qt Widgets.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRect>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

#include <vector>

namespace dumpvakt::testing {

inline bool IsControl(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractScrollArea*>(w);
}

// A control's own parts (a scroll area's viewport and bars, a spin box's edit) are not looked into.
inline void CollectControls(QWidget* parent, QWidget* window, std::vector<QWidget*>& controls) {
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(window)) continue;
        if (IsControl(child)) {
            controls.push_back(child);
            continue;
        }
        CollectControls(child, window, controls);
    }
}

inline QString ControlName(const QWidget* w) {
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto* label = qobject_cast<const QLabel*>(w)) name += QStringLiteral(" «") + label->text().left(30) + u'»';
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        name += QStringLiteral(" «") + button->text().left(30) + u'»';
    return name;
}

// The faults found in `window` as it is laid out now, one line each; empty when there are none.
inline QStringList LayoutFaults(QWidget* window) {
    std::vector<QWidget*> controls;
    CollectControls(window, window, controls);
    QStringList faults;
    std::vector<QRect> rects;
    for (QWidget* w : controls) {
        const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
        rects.push_back(rect);
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
            const QRect parentRect(p->mapTo(window, QPoint(0, 0)), p->size());
            if (!parentRect.contains(rect)) {
                faults << ControlName(w) + QStringLiteral(" is cut off by ") + ControlName(p);
                break;
            }
        }
        if (!window->rect().contains(rect)) faults << ControlName(w) + QStringLiteral(" lies outside the window");
        // What a layout gives it at the least: a size the window sets on it explicitly, else its
        // own minimum size hint, within the largest size the window allows it.
        QSize needed = w->minimumSizeHint();
        if (w->minimumWidth() > 0) needed.setWidth(w->minimumWidth());
        if (w->minimumHeight() > 0) needed.setHeight(w->minimumHeight());
        needed = needed.boundedTo(w->maximumSize());
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label && label->wordWrap()) {
            if (w->height() < w->heightForWidth(w->width()))
                faults << ControlName(w) + QStringLiteral(" is lower than its wrapped text");
        } else if (needed.isValid() && (w->width() < needed.width() || w->height() < needed.height())) {
            faults << ControlName(w) + QStringLiteral(" is %1x%2, needs %3x%4")
                                           .arg(w->width())
                                           .arg(w->height())
                                           .arg(needed.width())
                                           .arg(needed.height());
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (rects[i].intersects(rects[j]))
                faults << ControlName(controls[i]) + QStringLiteral(" overlaps ") + ControlName(controls[j]);
    return faults;
}

}  // namespace dumpvakt::testing
