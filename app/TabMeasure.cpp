/*
 * Builds the shared live page with tab id 4, which isMeasurePage() tests for.
 */
#include "app/TabMeasure.h"

TabMeasure::TabMeasure(QWidget *parent) : TabDisplay(tr("Измерение"), 4, parent) {}
