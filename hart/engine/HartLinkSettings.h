#pragma once

#include <QByteArray>

#include <atomic>

namespace NavuHart {

class UART;

// Link settings of the engine. The GUI thread's request slots and the worker both
// read and write them, so every field is atomic.
struct HartLinkSettings {
    std::atomic<int> attempts{2};       // exchanges per transaction
    std::atomic<int> preambleCount{10}; // 0xFF bytes before a request frame
    std::atomic<int> trailingCount{2};  // 0xFF bytes after it
    std::atomic<int> longAddress{0};    // 1: frames carry the unique identifier
    std::atomic<bool> abort{false};     // set by HartHandler::stop; never cleared
    std::atomic<bool> showTransferError{true};
    std::atomic<bool> searchStopped{true};
    std::atomic<bool> repollRequest{false};
    std::atomic<int> chosenAddress{0};
    std::atomic<bool> exitOption{false};

    // Writes the preambles, the frame and the trailing bytes into the holder's request
    // buffer and sets its length; a request that does not fit leaves the length 0.
    void wrapFrame(const QByteArray &frame, UART *uart) const;
};

} // namespace NavuHart
