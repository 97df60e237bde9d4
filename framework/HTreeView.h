#pragma once

#include <QTreeView>

// Tree view of the archive page.
class HTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit HTreeView(QWidget *parent = nullptr);
};
