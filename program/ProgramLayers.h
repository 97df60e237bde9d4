#pragma once

// The workstation's layers above the main window: the verification, calibration and graduation
// layers, the archive's worker, model and page, the HART bridge and the HART page with its log.
// The program's main registers them once its start options are read and before it builds the
// window (the window takes the pages the options ask for); the tests that build the whole window
// call the same function, so they build the program that runs.
namespace ProgramLayers {

void registerInMainWindow();

} // namespace ProgramLayers
