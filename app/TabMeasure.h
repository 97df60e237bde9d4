#pragma once

#include "app/TabDisplay.h"

// The live page of the measurement mode, with the trend graph.
class TabMeasure : public TabDisplay {
    Q_OBJECT

public:
    explicit TabMeasure(QWidget *parent);
};
