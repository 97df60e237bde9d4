#pragma once

class DeviceMtx32;
class MtxHandler;
class QObject;

// The graduation layer joins the workstation: its models are made at the
// main window's graduation stage (with the graduation option only), with their
// settings hooks, the driver's graduation hook and the graph's reference.
namespace GraduationLayer {

// Registers the stage; the program calls it once before it builds the window.
void registerInMainWindow();

// What the stage does; tests call it on a window-less rig.
void createModels(QObject *parent);

// The graduation tab's meter and its worker: the unlock value and the port
// follow "conf.ini" (SPEC); values loaded before the tab existed are handed
// over here.
void attachMeter(DeviceMtx32 *meter, MtxHandler *driver);

// How long the driver waits for the GUI thread to set the channels up.
constexpr int kConfigureWaitMs = 30000;

} // namespace GraduationLayer
