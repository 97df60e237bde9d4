/*
 * A plain QTreeView; the constructor only passes the parent on.
 */
#include "framework/HTreeView.h"

HTreeView::HTreeView(QWidget *parent) : QTreeView(parent) {}
