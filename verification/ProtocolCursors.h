#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// Value cursors the fillers of one protocol run share: a value marker takes the point at the
// front cursor and moves it on, or with the suffix "_D" the point at the back cursor and moves
// it back.
struct ProtocolCursors {
    QVector<QPair<int, int>> verification; // 8 pairs, by value kind
    QVector<QPair<int, int>> calibration;  // range * 5 + column
    QString marker;

    explicit ProtocolCursors(int verificationPoints) : verification(8, qMakePair(0, verificationPoints - 1))
    {
    }
};
