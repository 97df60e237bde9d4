#pragma once

#include <QSplitter>

// The pages' splitter, restored to a stored position with setFirstSize.
class HSplitter : public QSplitter {
    Q_OBJECT

public:
    HSplitter(Qt::Orientation orientation, QWidget *parent);

    // Gives the first pane `size` and the second the difference; nothing when
    // size is 0, there are fewer than two panes or the first already has it.
    // The second keeps its least size, the first its most.
    void setFirstSize(int size);
};
