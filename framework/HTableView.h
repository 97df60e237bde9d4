#pragma once

#include <QTableView>

// The workstation's table view; setupView gives any table the common look.
class HTableView : public QTableView {
    Q_OBJECT

public:
    explicit HTableView(QWidget *parent = nullptr);

    // No selection, left-aligned headers, columns fitted to their contents with
    // the last one stretched, fixed rows of the model's cell height (for an
    // HAbstractTableModel), vertical header hidden. Call after setModel.
    static void setupView(QTableView *view);

    // The height the table asks of its layout (all its rows), where a layout may
    // give it less; 0 leaves the view's own hint.
    void setPreferredHeight(int height);
    QSize sizeHint() const override;

private:
    int m_preferredHeight = 0;
};
