/*
 * Builds the shared live page with tab id 5, making isMeasurePage() false.
 */
#include "app/TabEmulation.h"

TabEmulation::TabEmulation(QWidget *parent) : TabDisplay(tr("Воспроизведение"), 5, parent) {}
