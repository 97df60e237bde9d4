#pragma once

#include <QObjectList>

#include <functional>

class QWidget;

// Arrow-key focus moves: from the focused widget to the nearest navigable widget in
// the pressed direction. Navigable widgets are visible, enabled and take focus by
// click only; everything else is passed over (its children are still searched).
namespace NavuHart {
namespace FocusNavigation {

enum Direction { Up, UpFull, Down, Left, Right };

// True when the candidate qualifies for the direction; its score is then stored.
bool test(Direction direction, QWidget *focused, QWidget *candidate, int *score);
// The best candidate under the children, or null.
QWidget *findCandidate(QWidget *focused, const QObjectList &children, Direction direction);
// The first navigable widget under the children, depth first, or null.
QWidget *firstFocusable(const QObjectList &children);
// The first navigable widget the filter takes, depth first, or null.
QWidget *firstFocusable(const QObjectList &children, const std::function<bool(const QWidget *)> &take);

} // namespace FocusNavigation
} // namespace NavuHart
