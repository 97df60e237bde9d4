/*
 * Picks the widget that should take the focus by walking a widget tree recursively. Directional
 * search compares global reference points and keeps the lowest score, while the first-match search
 * stops at the earliest widget accepted. Neither moves the focus itself; the caller does that with
 * the result.
 */
#include "hart/ui/FocusNavigation.h"

#include <QWidget>

namespace NavuHart {
namespace FocusNavigation {

namespace {

bool eligible(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && widget->isVisible() && !widget->testAttribute(Qt::WA_Disabled);
}

} // namespace

bool test(Direction direction, QWidget *focused, QWidget *candidate, int *score)
{
    if (candidate->focusPolicy() != Qt::ClickFocus)
        return false;
    const int hf = focused->height(), wf = focused->width();
    const int hc = candidate->height(), wc = candidate->width();
    QPoint f, c;
    switch (direction) {
    case Up:
        // Up accepts some overlap: with a focused height of 30 the reference row is 10, so a
        // candidate whose last row is 9 still qualifies. UpFull needs it wholly above the top row.
        f = QPoint(0, hf / 3);
        c = QPoint(0, hc - 1);
        break;
    case UpFull:
        f = QPoint(0, 0);
        c = QPoint(0, hc - 1);
        break;
    case Down:
        f = QPoint(0, 2 * hf / 3);
        c = QPoint(0, 0);
        break;
    case Left:
        f = QPoint(0, 0);
        c = QPoint(wc - 1, 0);
        break;
    case Right:
        f = QPoint(wf - 1, 0);
        c = QPoint(0, 0);
        break;
    }
    const QPoint fg = focused->mapToGlobal(f);
    const QPoint cg = candidate->mapToGlobal(c);
    const int dx = cg.x() - fg.x(), dy = cg.y() - fg.y();
    bool qualifies = false;
    switch (direction) {
    case Up:
    case UpFull:
        qualifies = cg.y() < fg.y();
        break;
    case Down:
        qualifies = cg.y() > fg.y();
        break;
    case Left:
        qualifies = cg.x() < fg.x();
        break;
    case Right:
        qualifies = cg.x() > fg.x();
        break;
    }
    if (!qualifies)
        return false;
    // Distance along the pressed direction weighs 3, sideways offset 2. For Down, dx 10 and dy 20
    // score 1400, but dx 20 and dy 10 score 1100 and win.
    const bool vertical = direction == Up || direction == UpFull || direction == Down;
    *score = vertical ? 3 * dy * dy + 2 * dx * dx : 3 * dx * dx + 2 * dy * dy;
    return true;
}

QWidget *findCandidate(QWidget *focused, const QObjectList &children, Direction direction)
{
    QWidget *best = nullptr;
    int bestScore = 0;
    auto consider = [&](QWidget *candidate) {
        int score = 0;
        // The strict comparison keeps the earlier candidate on a tie.
        if (test(direction, focused, candidate, &score) && (!best || score < bestScore)) {
            best = candidate;
            bestScore = score;
        }
    };
    for (QObject *child : children) {
        // Skipping here drops the whole subtree, not just this widget.
        if (!eligible(child))
            continue;
        auto *widget = static_cast<QWidget *>(child);
        consider(widget);
        // The recursion returns only the subtree's winner, which is scored again here against the
        // best so far.
        if (QWidget *inner = findCandidate(focused, widget->children(), direction))
            consider(inner);
    }
    return best;
}

QWidget *firstFocusable(const QObjectList &children)
{
    return firstFocusable(children, [](const QWidget *) { return true; });
}

QWidget *firstFocusable(const QObjectList &children, const std::function<bool(const QWidget *)> &take)
{
    for (QObject *child : children) {
        if (!eligible(child))
            continue;
        auto *widget = static_cast<QWidget *>(child);
        // A parent is tested before its children, so a matching container wins over what it holds.
        if (widget->focusPolicy() == Qt::ClickFocus && take(widget))
            return widget;
        if (QWidget *inner = firstFocusable(widget->children(), take))
            return inner;
    }
    return nullptr;
}

} // namespace FocusNavigation
} // namespace NavuHart
